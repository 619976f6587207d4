// Test builds only: sending, uploads and the chat overlay feed, for the browser tests.
import { startChatOverlay, stopChatOverlay } from "../messages/overlayFeed";
import { cancelPendingSends, getQueueStats } from "../messages/send/messageQueue";
import {
  cancelOptimisticMessage,
  deleteMessage,
  editMessage,
  removeMessageAttachment,
  retryMessage,
  sendFailureText,
  sendMessage,
} from "../messages/send/messageSend";
import { uploadFiles, type UploadOptions } from "../messages/send/uploadService";
import { registerTestHook } from "./testHooks";

type FileSpec = { name: string; size: number; type?: string };

// Files and callbacks do not cross page.evaluate: the test names sizes and reads the events.
async function upload(url: string, specs: FileSpec[], opts: { abortAfterBytes?: number; abortBefore?: boolean } = {}) {
  const files = specs.map((s) => new File([new Uint8Array(s.size)], s.name, { type: s.type ?? "application/octet-stream" }));
  const events: unknown[][] = [];
  const abort = new AbortController();
  if (opts.abortBefore) abort.abort();
  const options: UploadOptions = {
    signal: abort.signal,
    onProgress: (index, loaded, total) => {
      events.push(["progress", index, loaded, total]);
      if (opts.abortAfterBytes !== undefined && loaded >= opts.abortAfterBytes) abort.abort();
    },
    onProcessing: (index) => events.push(["processing", index]),
    onSettled: (r) => events.push(["settled", r.index, r.url, r.error]),
  };
  const results = await uploadFiles(url, files, options);
  return { results: results.map((r) => ({ index: r.index, name: r.file.name, url: r.url, error: r.error })), events };
}

export function registerSendTestHooks(): void {
  registerTestHook("send", {
    sendMessage,
    retryMessage,
    editMessage,
    deleteMessage,
    removeMessageAttachment,
    cancelOptimisticMessage,
    sendFailureText,
    cancelPendingSends,
    getQueueStats,
    upload,
    startChatOverlay,
    stopChatOverlay,
  });
}
