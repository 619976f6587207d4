import { beforeAll, describe, expect, it } from "vitest";
import { initI18n } from "../i18n";

beforeAll(() => initI18n());
import { conversationPreview, type PreviewSource } from "./conversationPreview";

const file = (contentType: string, filename = "f.bin", fileType?: string) => ({ contentType, filename, ...(fileType ? { fileType } : {}) });

describe("conversation preview", () => {
  it.each<[string, PreviewSource, string]>([
    ["the preview text first", { contentPreview: "short", content: "long text" }, "short"],
    ["blank preview falls to the content", { contentPreview: "  ", content: "hi" }, "hi"],
    ["a call of 125 s", { messageType: "call", callData: { status: "ended", duration: 125 } }, "Voice call — 2m 5s"],
    ["a call record sent as JSON text", { callData: '{"status":"ended","duration":61}' }, "Voice call — 1m 1s"],
    ["a missed call", { messageType: "call", callData: { status: "missed" } }, "Missed voice call"],
    ["an unanswered call", { callData: { status: "unanswered", duration: 30 } }, "Missed voice call"],
    ["a declined call", { callData: { status: "declined" } }, "Declined voice call"],
    ["a cancelled call", { callData: { status: "cancelled" } }, "Cancelled voice call"],
    ["a call of no length", { messageType: "call", callData: { duration: 0 } }, "Voice call"],
    ["three attachments", { content: "", attachments: [file("image/png"), file("image/gif"), file("text/plain")] }, "3 attachments"],
    ["one GIF", { attachments: [file("image/gif")] }, "GIF"],
    ["a GIF by file type", { attachments: [file("", "x", "gif")] }, "GIF"],
    ["an image", { attachments: [file("image/png")] }, "Image"],
    ["a video", { attachments: [file("video/mp4")] }, "Video"],
    ["audio", { attachments: [file("audio/ogg")] }, "Audio"],
    ["other files by name", { attachments: [file("application/pdf", "notes.pdf")] }, "notes.pdf"],
    ["a nameless file", { attachments: [file("application/pdf", "")] }, "Attachment"],
    ["nothing at all", { content: "" }, ""],
  ])("%s", (_name, m, want) => {
    expect(conversationPreview(m)).toBe(want);
  });
});
