// Test builds only: the GIF and sticker tabs and the personal-emoji manager on one page, for
// the browser tests that run before the picker and the settings page mount them. A pick is
// sent to the channel as the composer sends it.
import { useEffect } from "react";
import { useParams } from "react-router";
import { messageStore, sendMessage } from "../messages";
import { GifTab, PersonalEmojiManager, StickerTab, type StickerRecord } from "../messages/emoji";

export default function TestExpressionsPage() {
  const { serverId = "", channelId = "" } = useParams();
  useEffect(() => {
    if (channelId) void messageStore.fetchInitialMessages(channelId, false);
  }, [channelId]);
  const base = { channelId, serverId };
  const sendSticker = (s: StickerRecord) =>
    void sendMessage(s.serverId ? { ...base, content: "", stickerIds: [s.id] } : { ...base, content: "", externalStickers: [{ id: s.id, name: s.name, url: s.url }] });
  return (
    <div className="test-expressions" style={{ display: "flex", gap: 16, height: "100%", overflow: "auto" }}>
      <div data-test-tab="gif" style={{ width: 420, height: 460 }}>
        <GifTab onPick={(url) => void sendMessage({ ...base, content: url })} />
      </div>
      <div data-test-tab="sticker" style={{ width: 420, height: 460 }}>
        <StickerTab serverId={serverId || null} onPick={sendSticker} />
      </div>
      <div data-test-tab="personal" style={{ width: 420 }}>
        <PersonalEmojiManager />
      </div>
    </div>
  );
}
