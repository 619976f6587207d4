import { describe, expect, it } from "vitest";
import type { Attachment } from "../store/types";
import { attachmentKind, formatFileSize, imageBox, imageRequestUrl, isImageLoaded, markImageLoaded, mosaicLayout, placeholderShape, setWebpDecodes, shownName } from "./attachments";

const att = (filename: string, contentType?: string, extra: Partial<Attachment> = {}): Attachment => ({ url: "/x", filename, contentType, ...extra });

describe("attachment kind", () => {
  it.each([
    ["by MIME type over the extension", att("clip.png", "video/mp4"), "video"],
    ["image MIME", att("x", "image/webp"), "image"],
    ["audio MIME with parameters", att("x", "audio/ogg; codecs=opus"), "audio"],
    ["another MIME is a file whatever the name", att("a.png", "application/pdf"), "file"],
    ["no MIME: extension, any case", att("PHOTO.JFIF"), "image"],
    ["octet-stream falls back to the extension", att("song.opus", "application/octet-stream"), "audio"],
    ["ogv is video", att("old.ogv"), "video"],
    ["unknown extension", att("notes.docx"), "file"],
    ["no extension", att("README"), "file"],
    ["placeholder MIME", att("Attachment 1", "", { mimeType: "placeholder" }), "placeholder"],
    ["placeholder flag", att("x.png", "image/png", { isPlaceholder: true }), "placeholder"],
  ])("%s", (_, a, kind) => expect(attachmentKind(a)).toBe(kind));
});

describe("file sizes", () => {
  it.each([
    [0, "0 Byte"],
    [undefined, "0 Byte"],
    [1, "1.00 Bytes"],
    [1023, "1023.00 Bytes"],
    [1024, "1.00 KB"],
    [1536, "1.50 KB"],
    [1024 ** 2 * 25, "25.00 MB"],
    [1024 ** 3 * 1.234, "1.23 GB"],
    [1024 ** 4 * 3, "3.00 TB"],
    [1024 ** 5 * 2, "2048.00 TB"],
  ])("%s bytes → %s", (n, text) => expect(formatFileSize(n)).toBe(text));
});

describe("image box", () => {
  it.each([
    ["unknown size", undefined, undefined, { width: 400, height: 200, cropped: false }],
    ["zero height", 100, 0, { width: 400, height: 200, cropped: false }],
    ["small: never upscaled", 120, 90, { width: 120, height: 90, cropped: false }],
    ["wide: width-bound", 1600, 900, { width: 432, height: 243, cropped: false }],
    ["height-bound but still 240 or wider", 700, 1000, { width: 245, height: 350, cropped: false }],
    ["tall: narrower than 240 once fitted", 300, 1200, { width: 240, height: 350, cropped: true }],
    ["tall and thin: its own width", 100, 2000, { width: 100, height: 350, cropped: true }],
    ["exactly the box", 432, 350, { width: 432, height: 350, cropped: false }],
  ])("%s", (_, w, h, box) => expect(imageBox(w, h)).toEqual(box));
});

describe("mosaic", () => {
  it.each([
    [1, [1], false, null, 1, 0],
    [2, [2], false, 280, 2, 0],
    [3, [1, 2], true, 300, 3, 0],
    [4, [2, 2], false, 300, 4, 0],
    [5, [2, 3], false, null, 5, 0],
    [6, [3, 3], false, null, 6, 0],
    [7, [1, 3, 3], false, null, 7, 0],
    [8, [2, 3, 3], false, null, 8, 0],
    [9, [3, 3, 3], false, null, 9, 0],
    [10, [1, 3, 3, 3], false, null, 10, 0],
    [11, [1, 3, 3, 3], false, null, 10, 1],
    [25, [1, 3, 3, 3], false, null, 10, 15],
  ])("%i images", (n, rows, trio, height, shown, more) => {
    const l = mosaicLayout(n);
    expect(l).toEqual({ rows, trio, height, shown, more });
    expect(l.trio ? 3 : l.rows.reduce((a, b) => a + b, 0)).toBe(shown);
  });
});

describe("names, placeholders, storage addresses", () => {
  it("hides the spoiler prefix only at the start", () => {
    expect([shownName("SPOILER_cat.png"), shownName("cat_SPOILER_.png"), shownName("spoiler_cat.png")]).toEqual(["cat.png", "cat_SPOILER_.png", "spoiler_cat.png"]);
  });

  it("gives a file name the same placeholder shape every time, and all three shapes occur", () => {
    const names = Array.from({ length: 30 }, (_, i) => `Attachment ${i + 1}`);
    expect(names.map(placeholderShape)).toEqual(names.map(placeholderShape));
    expect(new Set(names.map(placeholderShape))).toEqual(new Set(["image", "video", "file"]));
  });

  it("asks storage for WebP only when the browser decodes it, and never for other schemes", () => {
    setWebpDecodes(true);
    expect(imageRequestUrl("https://cdn.example/storage/v1/a.png?x=1")).toBe("https://cdn.example/storage/v1/a.png?x=1&output=webp");
    expect(imageRequestUrl("https://cdn.example/img/a.png")).toBe("https://cdn.example/img/a.png");
    expect(imageRequestUrl("javascript:alert(1)//storage")).toBeNull();
    setWebpDecodes(false);
    expect(imageRequestUrl("https://appwrite.example/v1/a.png")).toBe("https://appwrite.example/v1/a.png");
    setWebpDecodes(true);
  });

  it("keeps the 50 most recently used loaded images", () => {
    for (let i = 0; i < 50; i++) markImageLoaded(`https://x/${i}`);
    expect(isImageLoaded("https://x/0")).toBe(true); // used again: now the newest
    markImageLoaded("https://x/50");
    expect([isImageLoaded("https://x/0"), isImageLoaded("https://x/1"), isImageLoaded("https://x/50")]).toEqual([true, false, true]);
  });
});
