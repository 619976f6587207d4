import type { ReactElement } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { renderWithI18n } from "../../i18n/testRender";
import { initI18n } from "../../i18n";
import type { Message } from "../store/types";
import { MessageBody } from "./MessageBody";
import { resetBodyState, SUPPRESSED_EMBEDS_KEY, toggleSuppressedEmbeds } from "./bodyState";
import { registerEmbedCard, setBodyHooks } from "./bodyHooks";
import { apiFetch } from "../../core/api/apiFetch";
import { joinServerByInvite, navigateTo } from "../../servers";
import { showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { confirmExternalLink, openOutside } from "../../ui/overlays/externalLink";

vi.mock("../../core/api/apiFetch", () => ({ apiFetch: vi.fn() }));
vi.mock("../../servers", async (importOriginal) => ({ ...(await importOriginal<object>()), joinServerByInvite: vi.fn(), navigateTo: vi.fn() }));
vi.mock("../../ui/dialogs", () => ({ showErrorToast: vi.fn(), showSuccessToast: vi.fn() }));
vi.mock("../../ui/overlays/externalLink", async (importOriginal) => ({ ...(await importOriginal<object>()), confirmExternalLink: vi.fn(() => false), openOutside: vi.fn() }));
const fetchMock = vi.mocked(apiFetch);
const joinMock = vi.mocked(joinServerByInvite);

beforeAll(() => initI18n());
beforeEach(() => {
  localStorage.clear();
  resetBodyState();
});
afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

function draw(ui: ReactElement) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return renderWithI18n(<QueryClientProvider client={client}>{ui}</QueryClientProvider>);
}

const msg = (fields: Partial<Message>): Message => ({ id: "m1", content: "", ...fields });
const png = (name: string, width = 200, height = 200) => ({ url: `https://files.example/${name}`, filename: name, size: 2048, contentType: "image/png", width, height });
const RICH = { type: "rich", url: "https://news.example/patch", title: "Patch notes", description: "Mid lane is wider." };

describe("embeds and the text beside them", () => {
  it("hides a lone link while its rich embed shows, and shows it again once embeds are suppressed here", () => {
    draw(<MessageBody message={msg({ content: "https://news.example/patch", embeds: [RICH] })} />);
    expect(screen.queryByText("https://news.example/patch", { selector: ".message-text *, .message-text" })).toBeNull();
    expect(document.querySelector("[data-embed-type=rich]")).not.toBeNull();
    act(() => void toggleSuppressedEmbeds("m1"));
    expect(JSON.parse(localStorage.getItem(SUPPRESSED_EMBEDS_KEY) ?? "[]")).toEqual(["m1"]);
    expect(document.querySelector("[data-embed-type]")).toBeNull();
    expect(document.querySelector(".message-text")).toHaveTextContent("https://news.example/patch");
    act(() => void toggleSuppressedEmbeds("m1"));
    expect(document.querySelector("[data-embed-type=rich]")).not.toBeNull();
  });

  it("sends every embed link through the link check before it leaves the client", () => {
    const embed = { ...RICH, provider: { name: "News", url: "https://news.example/" }, author: { name: "Ed", url: "https://news.example/ed" } };
    draw(<MessageBody message={msg({ content: "see this", embeds: [embed] })} />);
    const check = vi.mocked(confirmExternalLink);
    for (const [text, href] of [["Patch notes", "https://news.example/patch"], ["News", "https://news.example/"], ["Ed", "https://news.example/ed"]]) {
      check.mockReturnValueOnce(false);
      fireEvent.click(screen.getByText(text));
      expect(check).toHaveBeenLastCalledWith(href);
      expect(openOutside).not.toHaveBeenCalled();
    }
    check.mockReturnValueOnce(true);
    fireEvent.click(screen.getByText("Patch notes"));
    expect(openOutside).toHaveBeenCalledWith("https://news.example/patch");
  });

  it("shows no embeds when the message's flag bit 0 is set", () => {
    draw(<MessageBody message={msg({ content: "https://news.example/patch", flags: 5, embeds: [RICH] })} />);
    expect(document.querySelector("[data-embed-type]")).toBeNull();
    expect(document.querySelector(".message-text")).toHaveTextContent("https://news.example/patch");
  });

  it("draws unknown types as rich cards and game activity cards only once registered", async () => {
    const m = msg({ embeds: [{ type: "poll", title: "Which map?" }, { type: "play_invite", gameName: "X" }] });
    draw(<MessageBody message={m} />);
    expect(document.querySelectorAll("[data-embed-type=rich]")).toHaveLength(1);
    expect(screen.getByText("Which map?")).toBeInTheDocument();
    expect(document.querySelector(".message-embeds")?.children).toHaveLength(1);
    cleanup();
    const unregister = registerEmbedCard("play_invite", ({ embed, messageId }) => <p>{`${String(embed.gameName)} in ${messageId}`}</p>);
    draw(<MessageBody message={m} />);
    expect(screen.getByText("X in m1")).toBeInTheDocument();
    unregister();
  });

  it("tries proxy_url, then url, and hides an embed image once both failed", () => {
    draw(<MessageBody message={msg({ embeds: [{ type: "image", image: { proxy_url: "https://proxy.example/a.png", url: "https://origin.example/a.png" } }] })} />);
    const img = () => document.querySelector<HTMLImageElement>(".embed-image");
    expect(img()?.src).toBe("https://proxy.example/a.png");
    fireEvent.error(img()!);
    expect(img()?.src).toBe("https://origin.example/a.png");
    fireEvent.error(img()!);
    expect(img()).toBeNull();
  });

  it("builds a player frame from the video id on the player's own host, only after the click", () => {
    draw(<MessageBody message={msg({ embeds: [{ type: "video", url: "https://www.youtube.com/watch?v=dQw4w9WgXcQ&x=<script>", title: "Final", thumbnail: { url: "https://img.example/t.png" } }] })} />);
    expect(document.querySelector("iframe")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Play" }));
    const frame = document.querySelector("iframe")!;
    expect(frame.getAttribute("src")).toBe("https://www.youtube.com/embed/dQw4w9WgXcQ?autoplay=1");
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts allow-same-origin allow-presentation");
  });

  it("uses no address of another scheme anywhere in a hostile embed", () => {
    const bad = "javascript:alert(1)";
    const data = "data:text/html,<script>alert(1)</script>";
    draw(
      <MessageBody
        message={msg({
          attachments: [{ url: bad, filename: "evil.png", contentType: "image/png" }, { url: data, filename: "evil.pdf", contentType: "application/pdf" }],
          stickerItems: [{ id: "s", name: "Evil", url: bad }],
          embeds: [
            { type: "rich", url: bad, title: "T", thumbnail: { url: data }, image: { url: bad, proxy_url: data }, author: { name: "A", url: bad, icon_url: data }, provider: { name: "P", url: "java\tscript:alert(1)" }, footer: { text: "F", icon_url: bad } },
            { type: "video", url: bad, video: { url: data }, thumbnail: { url: bad } },
            { type: "audio", url: bad, audio: { url: data } },
            { type: "audio", url: "https://a.example/%E0%A4%A.mp3" },
          ],
        })}
      />,
    );
    const urls = [...document.querySelectorAll("[href], [src]")].flatMap((el) => [el.getAttribute("href"), el.getAttribute("src")]).filter(Boolean);
    expect(urls.filter((u) => !/^https?:/.test(u!))).toEqual([]);
    expect(screen.getByText("Image failed to load")).toBeInTheDocument();
  });
});

describe("attachments", () => {
  it("shows eleven images as ten tiles with +1 on the last, and a spoiler without its prefix", () => {
    const tiles = Array.from({ length: 11 }, (_, i) => png(`tile-${i}.png`));
    draw(<MessageBody message={msg({ attachments: tiles })} />);
    expect(document.querySelectorAll(".mosaic-tile")).toHaveLength(10);
    expect(document.querySelector(".mosaic-tile[data-index='9'] .mosaic-more")).toHaveTextContent("+1");
    cleanup();
    draw(<MessageBody message={msg({ attachments: [png("SPOILER_cat.png", 400, 300)] })} />);
    expect(document.querySelector(".attachment-caption-name")).toHaveTextContent(/^cat\.png$/);
    expect(document.querySelector(".attachment-caption-size")).toHaveTextContent("400 × 300");
    expect(document.querySelector("[data-spoiler]")?.getAttribute("data-spoiler")).toBe("hidden");
    fireEvent.click(screen.getByRole("button", { name: "Spoiler" }));
    expect(document.querySelector("[data-spoiler]")?.getAttribute("data-spoiler")).toBe("open");
  });

  it("shows a hostile file name as text", () => {
    draw(<MessageBody message={msg({ attachments: [{ ...png('<b onmouseover="x()">.png'), width: undefined, height: undefined }] })} />);
    expect(document.querySelector("b")).toBeNull();
    expect(document.querySelector(".attachment-caption-name")).toHaveTextContent('<b onmouseover="x()">.png');
    expect(document.querySelector(".attachment-caption-size")).toHaveTextContent("2.00 KB");
  });
});

describe("age-restricted media", () => {
  it("one reveal opens every view of the message, and Cancel keeps the cover", () => {
    const m = msg({ isNsfw: true, content: "hi", attachments: [png("a.png")] });
    draw(
      <>
        <div data-view="1"><MessageBody message={m} /></div>
        <div data-view="2"><MessageBody message={{ ...m }} /></div>
      </>,
    );
    expect(document.querySelectorAll("[data-nsfw=covered]")).toHaveLength(2);
    fireEvent.click(screen.getAllByRole("button", { name: "NSFW" })[0]);
    expect(screen.getByText("This content is from an NSFW channel")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(document.querySelectorAll("[data-nsfw=covered]")).toHaveLength(2);
    fireEvent.click(screen.getAllByRole("button", { name: "NSFW" })[0]);
    fireEvent.click(screen.getByRole("button", { name: "Show content" }));
    expect(document.querySelectorAll("[data-nsfw=covered]")).toHaveLength(0);
    expect(document.querySelectorAll(".attachment-image")).toHaveLength(2);
  });
});

describe("invite cards", () => {
  const server = (extra: Record<string, unknown>) => ({ server: { server_id: "s1", name: "Gentle Giants", member_count: 1200, online_count: 0, ...extra } });
  it.each([
    ["expired", server({ is_expired: true }), "Expired", true],
    ["banned (before expired)", server({ is_banned: true, is_expired: true }), "Banned", true],
    ["a member", server({ is_member: true }), "Go to Server", false],
    ["open", server({}), "Join Server", false],
  ])("%s", async (_, answer, label, disabled) => {
    fetchMock.mockResolvedValue(answer);
    draw(<MessageBody message={msg({ content: "https://corvel.app/invite/giants" })} />);
    const button = await screen.findByRole("button", { name: label });
    expect(button).toHaveProperty("disabled", disabled);
    expect(screen.getByText("GG")).toBeInTheDocument();
    expect(document.querySelector(".invite-counts")?.textContent).toMatch(/^1,200 members$/);
    expect(String(fetchMock.mock.calls[0][0])).toMatch(/\/get_server_by_invite\?invite_code=giants$/);
  });

  it.each([
    ["no server", () => Promise.resolve({ success: true })],
    ["a refusal", () => Promise.reject(new Error("HTTP 404"))],
  ])("reads Invite unavailable for %s", async (_, answer) => {
    fetchMock.mockImplementation(answer);
    draw(<MessageBody message={msg({ content: "/invite/gone" })} />);
    expect(await screen.findByText("Invite unavailable")).toBeInTheDocument();
    expect(screen.getByText("This server invite is invalid or has expired.")).toBeInTheDocument();
  });

  it("joins with the card's server as the fallback entry, starts screening and opens the server", async () => {
    fetchMock.mockResolvedValue(server({ online_count: 3 }));
    joinMock.mockResolvedValue({ success: true, serverId: "s1", server: null, screeningRequired: true, screeningRules: "Be kind", screeningTerms: undefined });
    const startScreening = vi.fn();
    setBodyHooks({ startScreening });
    draw(<MessageBody message={msg({ content: "/invite/giants" })} />);
    expect(await screen.findByText("3 online · 1,200 members")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Join Server" }));
    await waitFor(() => expect(navigateTo).toHaveBeenCalledWith("/servers/s1"));
    expect(joinMock).toHaveBeenCalledWith("giants", false, expect.objectContaining({ name: "Gentle Giants", memberCount: 1201 }));
    expect(showSuccessToast).toHaveBeenCalledWith("You've joined Gentle Giants!");
    expect(startScreening).toHaveBeenCalledWith(expect.objectContaining({ serverId: "s1", screeningRules: "Be kind" }));
    expect(screen.getByRole("button", { name: "Go to Server" })).toBeInTheDocument();
  });

  it("shows the refusal's text and keeps the card", async () => {
    fetchMock.mockResolvedValue(server({}));
    joinMock.mockResolvedValue({ success: false, error: "You are banned from this server" });
    draw(<MessageBody message={msg({ content: "/invite/giants" })} />);
    fireEvent.click(await screen.findByRole("button", { name: "Join Server" }));
    await waitFor(() => expect(showErrorToast).toHaveBeenCalledWith("You are banned from this server"));
    expect(navigateTo).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Join Server" })).not.toBeDisabled();
  });
});

describe("game invites", () => {
  const invite = { type: "game_invite", gameId: "g1", gameName: "Pocket Chess", inviterId: "u_alice", inviterName: "Alice" };
  it("starts a session with the inviter and opens it in the player", async () => {
    const session = { id: "gs1", gameId: "g1" };
    fetchMock.mockResolvedValue({ success: true, session });
    const openGamePlayer = vi.fn();
    setBodyHooks({ openGamePlayer });
    draw(<MessageBody message={msg({ embeds: [invite] })} />);
    expect(screen.getByText("Alice invited you to play")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Join" }));
    await waitFor(() => expect(openGamePlayer).toHaveBeenCalledWith(session, "u_alice"));
    const [url, init] = fetchMock.mock.calls[0];
    expect(String(url)).toMatch(/\/games\/sessions$/);
    expect(init).toMatchObject({ method: "POST", body: { gameId: "g1", dmChannelId: "u_alice", solo: false } });
  });

  it("says so when the session cannot start", async () => {
    fetchMock.mockRejectedValue(new Error("HTTP 503"));
    draw(<MessageBody message={msg({ embeds: [invite] })} />);
    fireEvent.click(screen.getByRole("button", { name: "Join" }));
    await waitFor(() => expect(showErrorToast).toHaveBeenCalledWith("Couldn't join the game"));
  });
});
