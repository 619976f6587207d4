// Tests only: the parse worker in-process. Each job is answered on a later task, its tree
// copied as if it had crossed threads; `jobs` records what the page sent.
import { answerParse } from "./parseJob";
import type { ParseJob } from "./parseOptions";
import type { ParseWorker } from "./parseQueue";

export function inProcessWorker(jobs: ParseJob[]): ParseWorker {
  const w: ParseWorker = {
    onmessage: null,
    onerror: null,
    terminate() {},
    postMessage(job) {
      jobs.push(job);
      setTimeout(() => w.onmessage?.({ data: structuredClone(answerParse(job)) } as MessageEvent));
    },
  };
  setTimeout(() => w.onmessage?.({ data: { ready: true } } as MessageEvent));
  return w;
}
