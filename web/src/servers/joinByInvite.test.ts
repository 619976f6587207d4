import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { apiFetch } from "../core/api/apiFetch";
import { joinServerByInvite } from "./serverActions";
import { getServerState, initialServerFields, serverStoreState } from "./serverStoreState";

vi.mock("../core/api/apiFetch", () => ({ apiFetch: vi.fn() }));
const fetchMock = vi.mocked(apiFetch);

beforeEach(() => serverStoreState.setState(initialServerFields()));
afterEach(() => vi.clearAllMocks());

// The join answers without a server entry and the server cannot be read afterwards.
function joinAnswer(answer: Record<string, unknown>) {
  fetchMock.mockImplementation((url) => (String(url).endsWith("/join_server_by_invite") ? Promise.resolve(answer) : Promise.reject(new Error("HTTP 404"))));
}

describe("joining by invite", () => {
  it("adds the caller's fallback entry with the answer's name and screening, and reports the screening", async () => {
    joinAnswer({ success: true, server_id: "s9", server_name: "Nine", screening_required: true, screening_rules: "Be kind", screening_terms: "Terms" });
    const r = await joinServerByInvite("nine", false, { name: "Card name", memberCount: 5, icon: null });
    expect(r).toMatchObject({ success: true, serverId: "s9", screeningRequired: true, screeningRules: "Be kind", screeningTerms: "Terms" });
    expect(getServerState().servers).toEqual([
      { id: "s9", name: "Nine", ownerId: "", memberCount: 5, icon: null, screeningEnabled: true, screeningRules: "Be kind", screeningTerms: "Terms" },
    ]);
  });

  it("adds nothing without a fallback, as before", async () => {
    joinAnswer({ success: true, server_id: "s9" });
    const r = await joinServerByInvite("nine");
    expect(r).toMatchObject({ success: true, serverId: "s9", server: null, screeningRequired: false });
    expect(getServerState().servers).toEqual([]);
  });

  it("keeps a server the list already has", async () => {
    serverStoreState.setState({ servers: [{ id: "s9", name: "Known", memberCount: 40 }] });
    joinAnswer({ success: true, server_id: "s9", server_name: "Nine" });
    await joinServerByInvite("nine", false, { name: "Card", memberCount: 5 });
    expect(getServerState().servers).toEqual([{ id: "s9", name: "Known", memberCount: 40 }]);
  });
});
