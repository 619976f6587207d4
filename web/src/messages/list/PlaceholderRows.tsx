// Skeleton message rows; the same shapes on every render for the same count and offset.
import { memo } from "react";
import { placeholderRows, PLACEHOLDER_ROWS } from "./placeholders";

export const PlaceholderRows = memo(function PlaceholderRows({ count = PLACEHOLDER_ROWS, offset = 0 }: { count?: number; offset?: number }) {
  return (
    <div className="message-placeholders" aria-hidden="true">
      {placeholderRows(count, offset).map((row, i) => (
        <div className="message-placeholder" key={i}>
          <div className="message-placeholder-avatar" />
          <div className="message-placeholder-body">
            <div className="message-placeholder-name" style={{ width: row.nameWidth }} />
            {row.lineWidths.map((w, j) => (
              <div className="message-placeholder-line" key={j} style={{ width: `${w}%` }} />
            ))}
            {row.media && <div className="message-placeholder-media" style={{ width: row.media.width, height: row.media.height }} />}
          </div>
        </div>
      ))}
    </div>
  );
});
