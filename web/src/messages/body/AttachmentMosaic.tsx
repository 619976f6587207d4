// A message's attachments: several images and videos as a mosaic, then the other files.
import { useLingui } from "@lingui/react/macro";
import type { Attachment } from "../store/types";
import { attachmentKind, formatFileSize, mosaicLayout, shownName } from "./attachments";
import { AttachmentView } from "./AttachmentView";

export type AttachmentMosaicProps = {
  attachments: readonly Attachment[];
  /** Shown to the author: removes the attachment at that index of `attachments`. */
  onRemove?: (index: number) => void;
  messageTime?: string;
};

const isVisual = (a: Attachment) => {
  const k = attachmentKind(a);
  return k === "image" || k === "video";
};

export function AttachmentMosaic({ attachments, onRemove, messageTime }: AttachmentMosaicProps) {
  const indexed = attachments.map((a, i) => ({ a, i }));
  const visual = indexed.filter((x) => isVisual(x.a));
  const others = indexed.filter((x) => !isVisual(x.a));
  const remove = (i: number) => (onRemove ? () => onRemove(i) : undefined);
  return (
    <div className="attachments">
      {visual.length === 1 && attachmentKind(visual[0].a) === "image" ? (
        <LoneImage attachment={visual[0].a} onRemove={remove(visual[0].i)} />
      ) : visual.length === 1 ? (
        <AttachmentView attachment={visual[0].a} onRemove={remove(visual[0].i)} />
      ) : visual.length > 1 ? (
        <Mosaic items={visual} remove={remove} />
      ) : null}
      {others.length > 0 && (
        <ul className="attachment-files">
          {others.map(({ a, i }) => (
            <li key={`${i}:${a.url ?? a.fileId ?? a.filename}`}>
              <AttachmentView attachment={a} onRemove={remove(i)} messageTime={messageTime} />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function LoneImage({ attachment: a, onRemove }: { attachment: Attachment; onRemove?: () => void }) {
  const known = !!a.width && !!a.height;
  return (
    <figure className="attachment-frame">
      <AttachmentView attachment={a} onRemove={onRemove} />
      <figcaption className="attachment-caption">
        <span className="attachment-caption-name">{shownName(a.filename ?? "")}</span>
        <span className="attachment-caption-size">{known ? `${a.width} × ${a.height}` : formatFileSize(a.size ?? a.fileSize)}</span>
      </figcaption>
    </figure>
  );
}

function Mosaic({ items, remove }: { items: { a: Attachment; i: number }[]; remove: (i: number) => (() => void) | undefined }) {
  const { t } = useLingui();
  const layout = mosaicLayout(items.length);
  const shown = items.slice(0, layout.shown);
  const tile = ({ a, i }: { a: Attachment; i: number }, at: number) => (
    <div className="mosaic-tile" key={`${i}:${a.url ?? a.filename}`} data-index={at}>
      <AttachmentView attachment={a} onRemove={remove(i)} fill />
      {layout.more > 0 && at === layout.shown - 1 && (
        <span className="mosaic-more" aria-label={t`${layout.more} more`}>
          +{layout.more}
        </span>
      )}
    </div>
  );
  if (layout.trio) {
    return (
      <div className="mosaic mosaic-trio" data-count={items.length} style={{ height: layout.height ?? undefined }}>
        <div className="mosaic-trio-main">{tile(shown[0], 0)}</div>
        <div className="mosaic-trio-side">{shown.slice(1).map((x, k) => tile(x, k + 1))}</div>
      </div>
    );
  }
  let at = 0;
  return (
    <div className={`mosaic${layout.height ? " fixed" : ""}`} data-count={items.length} data-rows={layout.rows.join("-")} style={{ height: layout.height ?? undefined }}>
      {layout.rows.map((n, r) => {
        const row = shown.slice(at, at + n).map((x, k) => tile(x, at + k));
        at += n;
        return (
          <div className={`mosaic-row cols-${n}`} key={r}>
            {row}
          </div>
        );
      })}
    </div>
  );
}
