// File uploads for messages and the files they serve. Upload routes read the raw request
// (the shared body reader would decode it as text); files live in memory until a reset.
import { randomBytes } from "node:crypto";
import busboy from "busboy";
import { URLS } from "../ports.mjs";
import { RAW } from "../raw.mjs";
import { bearerUser, state as authArea, unauthorized } from "./auth.mjs";
import { can } from "./serverRules.mjs";
import { channelContext } from "./servers.mjs";

export const MAX_UPLOAD_BYTES = 25 * 1024 * 1024;

const fail = (status, error, message) => ({ status, body: { success: false, error, message } });
const tooLarge = fail(413, "FILE_TOO_LARGE", "File is larger than 25 MB");

function files(ctx) {
  ctx.model.files ??= new Map();
  return ctx.model.files;
}

// What tests set through the control API: { mode: "slow" | "fail" | "garble", ... }.
function uploadControl(ctx) {
  ctx.model.uploadControl ??= null;
  return ctx.model.uploadControl;
}

/** Width and height of a PNG, GIF, JPEG or WebP image, or null. */
export function imageSize(buf) {
  if (buf.length >= 24 && buf.readUInt32BE(0) === 0x89504e47 && buf.toString("latin1", 12, 16) === "IHDR") {
    return { width: buf.readUInt32BE(16), height: buf.readUInt32BE(20) };
  }
  if (buf.length >= 10 && buf.toString("latin1", 0, 3) === "GIF") {
    return { width: buf.readUInt16LE(6), height: buf.readUInt16LE(8) };
  }
  if (buf.length >= 4 && buf[0] === 0xff && buf[1] === 0xd8) {
    let at = 2;
    while (at + 9 < buf.length) {
      if (buf[at] !== 0xff) return null;
      const marker = buf[at + 1];
      const length = buf.readUInt16BE(at + 2);
      // Start-of-frame markers, except the ones that are not frames (DHT, JPG, DAC).
      if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
        return { width: buf.readUInt16BE(at + 7), height: buf.readUInt16BE(at + 5) };
      }
      at += 2 + length;
    }
    return null;
  }
  if (buf.length >= 30 && buf.toString("latin1", 0, 4) === "RIFF" && buf.toString("latin1", 8, 12) === "WEBP") {
    const chunk = buf.toString("latin1", 12, 16);
    if (chunk === "VP8X") return { width: 1 + buf.readUIntLE(24, 3), height: 1 + buf.readUIntLE(27, 3) };
    if (chunk === "VP8 ") return { width: buf.readUInt16LE(26) & 0x3fff, height: buf.readUInt16LE(28) & 0x3fff };
    if (chunk === "VP8L") {
      const b = buf.readUInt32LE(21);
      return { width: 1 + (b & 0x3fff), height: 1 + ((b >> 14) & 0x3fff) };
    }
  }
  return null;
}

const fileType = (type) => {
  const top = type.split("/")[0];
  return ["image", "video", "audio"].includes(top) ? top : "file";
};

/** The attachment record of an uploaded file's URL, or null when the platform holds no such file. */
export function attachmentFor(ctx, url) {
  const m = /\/files\/([0-9a-f]+)\//.exec(String(url ?? ""));
  const f = m && files(ctx).get(m[1]);
  if (!f) return null;
  return {
    url: f.url,
    filename: f.filename,
    size: f.data.length,
    contentType: f.contentType,
    fileType: fileType(f.contentType),
    width: f.width,
    height: f.height,
  };
}

// Reads the field `file` of a multipart request. Resolves to { file } or { error } (an answer).
function readUpload(req, throttle) {
  return new Promise((done) => {
    let parser;
    try {
      parser = busboy({ headers: req.headers, limits: { files: 1, fileSize: MAX_UPLOAD_BYTES } });
    } catch {
      req.resume();
      return done({ error: fail(400, "BAD_REQUEST", "Expected a multipart form") });
    }
    let file = null;
    let error = null;
    parser.on("file", (field, stream, info) => {
      if (field !== "file") return void stream.resume();
      const chunks = [];
      stream.on("data", (c) => chunks.push(c));
      stream.on("limit", () => {
        error = tooLarge;
      });
      stream.on("end", () => {
        if (!error) file = { data: Buffer.concat(chunks), filename: info.filename || "file", contentType: info.mimeType || "application/octet-stream" };
      });
    });
    parser.on("close", () => done(error ? { error } : file ? { file } : { error: fail(400, "NO_FILE", "No file in field file") }));
    parser.on("error", () => done({ error: fail(400, "BAD_REQUEST", "Unreadable multipart form") }));
    if (!throttle) return void req.pipe(parser);
    // A slowed upload: the request is read in small steps, so the sender sees its progress.
    req.on("data", (chunk) => {
      parser.write(chunk);
      req.pause();
      setTimeout(() => req.resume(), throttle.delayMs ?? 50);
    });
    req.on("end", () => parser.end());
  });
}

export async function upload(ctx, req, rights) {
  const user = bearerUser(ctx, req);
  const refusal = !user ? unauthorized : rights(user) ?? (Number(req.headers["content-length"]) > MAX_UPLOAD_BYTES + 64 * 1024 ? tooLarge : null);
  if (refusal) {
    req.resume();
    return refusal;
  }
  const plan = uploadControl(ctx);
  const active = plan && plan.times !== 0 ? plan : null;
  if (active && active.times > 0) active.times -= 1;
  const got = await readUpload(req, active?.mode === "slow" ? active : null);
  if (got.error) return got.error;
  if (active?.mode === "fail") return { status: active.status ?? 500, body: { success: false, message: active.message ?? "Storage unavailable" } };
  const id = randomBytes(8).toString("hex");
  const name = got.file.filename.replace(/[^\w.\-]+/g, "_");
  const url = `${URLS.rest}/files/${id}/${encodeURIComponent(name)}`;
  const size = got.file.contentType.startsWith("image/") ? imageSize(got.file.data) : null;
  files(ctx).set(id, { ...got.file, url, uploaderId: user.id, width: size?.width ?? null, height: size?.height ?? null });
  if (active?.mode === "garble") return { [RAW]: true, status: 200, type: "application/json", text: "{url: <garbled" };
  return { url, attachment: attachmentFor(ctx, url) };
}

export function register(ctx) {
  const { app } = ctx;
  // The message routes build a sent message's attachment records from its file URLs.
  ctx.attachmentRecord = (url) => attachmentFor(ctx, url);
  app.post(
    "/files/upload/channel/:serverId/:channelId",
    ({ req, params }) =>
      upload(ctx, req, (user) => {
        const c = channelContext(ctx, params.channelId);
        const server = c?.server.id === params.serverId ? c.server : null;
        if (!server) return fail(404, "CHANNEL_NOT_FOUND", "Channel not found");
        if (!server.members.some((m) => m.userId === user.id)) return fail(403, "user_forbidden_not_member", "You're not a member of this server");
        if (!can(server, user.id, "ATTACH_FILES", params.channelId)) return fail(403, "MISSING_PERMISSION", "You can't attach files in this channel");
        return null;
      }),
    { raw: true },
  );
  app.post(
    "/files/upload/dm/:userId",
    ({ req, params }) =>
      upload(ctx, req, (user) => {
        if (params.userId === user.id || !authArea(ctx).users.some((u) => u.id === params.userId)) return fail(404, "recipient_not_found", "Recipient not found");
        return null;
      }),
    { raw: true },
  );
  app.get("/files/:id/:name", ({ params }) => {
    const f = files(ctx).get(params.id);
    if (!f) return { status: 404, body: { error: "Not found" } };
    return { [RAW]: true, status: 200, type: f.contentType, text: f.data, headers: { "X-Content-Type-Options": "nosniff" } };
  });
}

export function control(ctx) {
  return {
    // { mode: "slow" (delayMs between chunks) | "fail" (status, message) | "garble", times }; {} clears.
    "POST /files/upload-mode": (body) => {
      ctx.model.uploadControl = body && body.mode ? { times: -1, ...body } : null;
      return { ok: true };
    },
    "GET /files/list": () => [...files(ctx).values()].map((f) => ({ url: f.url, filename: f.filename, size: f.data.length, contentType: f.contentType, width: f.width, height: f.height })),
  };
}
