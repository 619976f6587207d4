// Test builds only: one channel's first page drawn through the message body, for the
// browser and window tests of message rendering before the message list exists.
import { useEffect } from "react";
import { useParams } from "react-router";
import { MessageBody, messageStore, useChannelBuffer } from "../messages";

export default function TestMessagePage() {
  const { channelId = "" } = useParams();
  const buffer = useChannelBuffer(channelId);
  useEffect(() => {
    if (channelId) void messageStore.fetchInitialMessages(channelId, false);
  }, [channelId]);
  return (
    <div className="test-message-page" data-ready={buffer?.ready ? "true" : "false"}>
      {buffer?.messages.map((m) => (
        <article key={m.id} data-message-id={m.id} className="test-message">
          <MessageBody message={m} />
        </article>
      ))}
    </div>
  );
}
