import { beforeAll, afterEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { authState, initialAuthFields } from "../../core/session/authState";
import { accessToken, json, scriptFetch } from "../../core/session/testSupport";
import { setComposerHooks } from "./composerHooks";
import { parseSlash, runSlashCommand } from "./slashCommands";

beforeAll(() => initI18n());

afterEach(() => vi.unstubAllGlobals());

describe("slash commands", () => {
  it.each([
    ["/shrug hello", "hello ¯\\_(ツ)_/¯"],
    ["/shrug", "¯\\_(ツ)_/¯"],
    ["/tableflip ok", "ok (╯°□°)╯︵ ┻━┻"],
    ["/unflip", "┬─┬ ノ( ゜-゜ノ)"],
    ["/me waves", "*waves*"],
    ["/spoiler the end", "||the end||"],
    ["/dance now", "/dance now"],
    ["/nick Ace", "/nick Ace"],
  ])("%j sends %j (outside a server)", async (text, sent) => {
    expect(await runSlashCommand(text, { serverId: null, userId: "u1" })).toEqual({ kind: "send", text: sent });
  });

  it("/gif opens the GIF picker and sends nothing", async () => {
    const open = vi.fn();
    setComposerHooks({ openGifPicker: open });
    expect(await runSlashCommand("/gif cats", { serverId: null, userId: "u1" })).toEqual({ kind: "done" });
    expect(open).toHaveBeenCalledOnce();
    setComposerHooks({ openGifPicker: () => {} });
  });

  it("/nick in a server patches the trimmed nickname and sends nothing", async () => {
    authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, jwt: accessToken(0), user: { id: "u1", name: "Me", username: "me" } as never });
    const calls = scriptFetch(() => json(200, { success: true }));
    expect(await runSlashCommand("/nick   Ace  ", { serverId: "s1", userId: "u1" })).toEqual({ kind: "done" });
    expect(calls).toHaveLength(1);
    expect(calls[0]!.url).toMatch(/\/api\/servers\/s1\/members\/u1\/nickname$/);
    expect(calls[0]!.body).toEqual({ nickname: "Ace" });
  });

  it("reads the command word and the rest", () => {
    expect(parseSlash("/ME  big\nwave")).toEqual({ name: "me", arg: "big\nwave" });
    expect(parseSlash("/")).toBeNull();
  });
});
