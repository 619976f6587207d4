// The formatting toolbar's names, tooltips and icons.
import { t } from "@lingui/core/macro";
import { BoldIcon, CodeIcon, ItalicIcon, LinkIcon, QuoteIcon, SpoilerIcon, StrikethroughIcon, UnderlineIcon, type Icon } from "../../ui/icons";
import { isApplePlatform, type FormatAction } from "./formatting";

export function toolName(action: FormatAction): string {
  switch (action) {
    case "bold":
      return t`Bold`;
    case "italic":
      return t`Italic`;
    case "underline":
      return t`Underline`;
    case "strike":
      return t`Strikethrough`;
    case "spoiler":
      return t`Spoiler`;
    case "code":
      return t`Code`;
    case "quote":
      return t`Quote`;
    case "link":
      return t`Link`;
  }
}

/** "Bold · **  Ctrl+B": the action, its marker and its shortcut. */
export function toolTip(action: FormatAction, marker: string, key?: string): string {
  const shortcut = key ? `  ${isApplePlatform() ? "Cmd" : "Ctrl"}+${key}` : "";
  return `${toolName(action)} · ${marker}${shortcut}`;
}

const TOOL_ICONS: Record<FormatAction, Icon> = {
  bold: BoldIcon,
  italic: ItalicIcon,
  underline: UnderlineIcon,
  strike: StrikethroughIcon,
  spoiler: SpoilerIcon,
  code: CodeIcon,
  quote: QuoteIcon,
  link: LinkIcon,
};

export function toolIcon(action: FormatAction): Icon {
  return TOOL_ICONS[action];
}
