// Parses long message texts off the page's thread; the tree goes back as data. A text that
// runs too long is stopped by ending this worker (see parseQueue.ts).
import { answerParse } from "./parseJob";
import type { ParseJob, ParseReply } from "./parseOptions";

const reply = (r: ParseReply) => postMessage(r);

self.onmessage = (e: MessageEvent<ParseJob>) => {
  const answer = answerParse(e.data);
  try {
    reply(answer);
  } catch {
    // A tree that cannot be sent: the text stays as written.
    reply({ id: answer.id, over: true });
  }
};

reply({ ready: true });
