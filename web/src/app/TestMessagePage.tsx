// Test builds only: one channel's first page drawn through the message body, for the
// browser and window tests of message rendering before the message list exists.
// `?views=2` draws the page twice, as two views of the same messages.
import { useEffect } from "react";
import { useParams, useSearchParams } from "react-router";
import { MessageBody, messageStore, useChannelBuffer } from "../messages";

export default function TestMessagePage() {
  const { channelId = "" } = useParams();
  const [search] = useSearchParams();
  const views = Math.min(2, Math.max(1, Number(search.get("views")) || 1));
  const buffer = useChannelBuffer(channelId);
  useEffect(() => {
    if (channelId) void messageStore.fetchInitialMessages(channelId, false);
  }, [channelId]);
  return (
    <div className="test-message-page" data-ready={buffer?.ready ? "true" : "false"}>
      {Array.from({ length: views }, (_, view) => (
        <section key={view} data-view={view + 1}>
          {buffer?.messages.map((m) => (
            <article key={m.id} data-message-id={m.id} className="test-message">
              <MessageBody message={m} />
            </article>
          ))}
        </section>
      ))}
    </div>
  );
}
