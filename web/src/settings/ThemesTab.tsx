// Settings › Themes: the palette, the user's own themes and the community's.
import "./themes.css";
import { CommunityThemes } from "./CommunityThemes";
import { PalettePicker } from "./PalettePicker";
import { ThemeEditor } from "./ThemeEditor";

export default function ThemesTab() {
  return (
    <div className="themes-tab" data-settings-tab="themes">
      <PalettePicker />
      <ThemeEditor />
      <CommunityThemes />
    </div>
  );
}
