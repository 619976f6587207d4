import { describe, expect, it } from "vitest";
import { parsePlayerLink, playerFrameUrl } from "./videoPlayers";

describe("player links", () => {
  it.each([
    ["YouTube watch", "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=10", { player: "youtube", id: "dQw4w9WgXcQ" }],
    ["YouTube short link", "https://youtu.be/dQw4w9WgXcQ?si=x", { player: "youtube", id: "dQw4w9WgXcQ" }],
    ["YouTube shorts", "https://m.youtube.com/shorts/dQw4w9WgXcQ", { player: "youtube", id: "dQw4w9WgXcQ" }],
    ["YouTube embed", "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ", { player: "youtube", id: "dQw4w9WgXcQ" }],
    ["YouTube id of the wrong shape", 'https://www.youtube.com/watch?v=abc"onload=x', null],
    ["YouTube channel page", "https://www.youtube.com/@corvel", null],
    ["Vimeo", "https://vimeo.com/channels/staff/76979871", { player: "vimeo", id: "76979871" }],
    ["Twitch clip", "https://clips.twitch.tv/FunnyClipSlug-abc_1", { player: "twitch", id: "FunnyClipSlug-abc_1" }],
    ["Twitch clip on a channel", "https://www.twitch.tv/corvel/clip/Slug1", { player: "twitch", id: "Slug1" }],
    ["Twitch stream is not a clip", "https://www.twitch.tv/corvel", null],
    ["a host that only starts like one", "https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ", null],
    ["a host that only ends like one", "https://notyoutube.com/watch?v=dQw4w9WgXcQ", null],
    ["another scheme", "javascript://youtube.com/%0Aalert(1)", null],
    ["not a URL", "youtube dQw4w9WgXcQ", null],
  ])("%s", (_, url, link) => expect(parsePlayerLink(url)).toEqual(link));

  it("builds the frame on each player's own host from the id alone", () => {
    expect(playerFrameUrl({ player: "youtube", id: "dQw4w9WgXcQ" }, "x")).toBe("https://www.youtube.com/embed/dQw4w9WgXcQ?autoplay=1");
    expect(playerFrameUrl({ player: "vimeo", id: "76979871" }, "x")).toBe("https://player.vimeo.com/video/76979871?autoplay=1");
    expect(playerFrameUrl({ player: "twitch", id: "Slug1" }, "a&b")).toBe("https://clips.twitch.tv/embed?clip=Slug1&parent=a%26b&autoplay=true");
  });
});
