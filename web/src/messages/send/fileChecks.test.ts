import { beforeAll, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { checkComposerFiles, checkTrayFiles, isAllowedFileType } from "./fileChecks";
import { uploadFiles } from "./uploadService";
import { cropRect } from "./ImageCropper";

const MiB = 1024 * 1024;

beforeAll(() => initI18n());
const f = (name: string, size = 10, lastModified = 1) => ({ name, size, lastModified });

describe("composer file checks", () => {
  it.each([
    ["photo.PNG", true],
    ["archive.tar.gz", true],
    ["notes.md", true],
    [".env", true],
    ["setup.exe", false],
    ["README", false],
    ["image.png.exe", false],
  ])("%s allowed: %s", (name, allowed) => {
    expect(isAllowedFileType(name)).toBe(allowed);
  });

  it.each([
    ["exactly 10 MiB joins the list", [f("a.png", 10 * MiB)], ["a.png"], []],
    [
      "one byte more is refused",
      [f("a.png", 10 * MiB + 1)],
      [],
      [{ title: "File Too Large", text: "1 file exceeds the 10MB limit." }],
    ],
    [
      "several refusals are counted and named",
      [f("a.exe"), f("b.bin"), f("c.png", 11 * MiB), f("d.mp4", 20 * MiB), f("e.txt")],
      ["e.txt"],
      [
        { title: "Unsupported File Type", text: "The following files are not supported: a.exe, b.bin" },
        { title: "File Too Large", text: "2 files exceed the 10MB limit." },
      ],
    ],
    ["one unsupported file", [f("x.dmg")], [], [{ title: "Unsupported File Type", text: "The following file is not supported: x.dmg" }]],
  ])("%s", (_n, files, accepted, notices) => {
    const out = checkComposerFiles(files);
    expect(out.accepted.map((x) => x.name)).toEqual(accepted);
    expect(out.notices).toEqual(notices);
  });
});

describe("the forum attachment tray", () => {
  it("takes up to 25 MiB and ten files, ignores a file already present and names the refused ones", () => {
    const present = [f("a.png", 1, 5)];
    const added = [f("a.png", 1, 5), f("b.exe"), f("big.zip", 25 * MiB + 1), f("ok.zip", 25 * MiB), ...Array.from({ length: 12 }, (_, i) => f(`n${i}.txt`))];
    const out = checkTrayFiles(present, added, true);
    expect(out.files.map((x) => x.name)).toEqual(["a.png", "ok.zip", ...Array.from({ length: 8 }, (_, i) => `n${i}.txt`)]);
    expect(out.errors).toEqual(["Unsupported file type: b.exe", "File too large (max 25MB): big.zip"]);
  });

  it("adds nothing without the attach permission", () => {
    expect(checkTrayFiles([], [f("a.png")], false)).toEqual({ files: [], errors: ["You don't have permission to attach files"] });
  });
});

describe("uploadFiles without the network", () => {
  it("refuses a file over 10 MiB and ends an upload aborted before its start with neither URL nor error", async () => {
    const big = new File([new Uint8Array(10 * MiB + 1)], "big.png");
    const small = new File(["x"], "small.png");
    const abort = new AbortController();
    abort.abort();
    const settled: unknown[] = [];
    const out = await uploadFiles("http://127.0.0.1:1/upload", [big, small], { signal: abort.signal, onSettled: (r) => settled.push(r.index) });
    expect(out.map(({ index, url, error }) => ({ index, url, error }))).toEqual([
      { index: 0, url: null, error: "big.png is larger than 10 MB" },
      { index: 1, url: null, error: null },
    ]);
    expect(settled.sort()).toEqual([0, 1]);
  });
});

describe("the cropper's framed area", () => {
  it.each([
    ["a wide image fills the frame's height", 1, { x: 0, y: 0 }, { sx: 250, sy: 0, sw: 500, sh: 500 }],
    ["zooming halves the area", 2, { x: 0, y: 0 }, { sx: 375, sy: 125, sw: 250, sh: 250 }],
    ["panning past the edge stops at it", 1, { x: 10_000, y: -10_000 }, { sx: 0, sy: 0, sw: 500, sh: 500 }],
  ])("%s", (_n, zoom, offset, want) => {
    const r = cropRect({ width: 1000, height: 500 }, { width: 300, height: 300 }, zoom, offset);
    expect({ sx: r.sx, sy: r.sy, sw: r.sw, sh: r.sh }).toEqual(want);
  });
});
