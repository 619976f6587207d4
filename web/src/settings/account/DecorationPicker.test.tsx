import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { useState } from "react";
import { ApiError } from "../../core/api/apiError";

const apiFetch = vi.fn();
vi.mock("../../core/api/apiFetch", () => ({ apiFetch: (...a: unknown[]) => apiFetch(...a) }));

const { authState } = await import("../../core/session/authState");
const { renderWithI18n } = await import("../../i18n/testRender");
const { initI18n } = await import("../../i18n");
const { setDecorationCatalogue } = await import("./decorationCatalogue");
const { DecorationPicker } = await import("./AccountParts");

const CATALOGUE = [
  { id: "d_crown", name: "Crown", url: "https://cdn.example/crown.png" },
  { id: "d_leaf", name: "Leaf", url: "https://cdn.example/leaf.png" },
];

function Host({ initial }: { initial: string }) {
  const [value, setValue] = useState(initial);
  return <DecorationPicker value={value} locked={false} onChosen={setValue} />;
}

const radio = (name: string) => screen.getByRole("radio", { name }) as HTMLInputElement;

beforeEach(() => {
  apiFetch.mockReset();
  authState.setState({ user: { id: "me", avatarDecoration: "d_crown", avatarDecorationUrl: CATALOGUE[0].url } as never });
});
beforeAll(() => initI18n());
afterEach(() => {
  cleanup();
  setDecorationCatalogue(() => []);
});

describe("avatar decoration", () => {
  it("with an empty catalogue offers only No decoration, with the hint", () => {
    renderWithI18n(<Host initial="" />);
    expect(screen.getAllByRole("radio")).toHaveLength(1);
    screen.getByText("No decorations have been published here yet.");
  });

  it("saves a choice on its own and shows it on the signed-in user at once; No decoration deletes", async () => {
    setDecorationCatalogue(() => CATALOGUE);
    let finish: (v: unknown) => void = () => {};
    apiFetch.mockImplementationOnce(() => new Promise((ok) => (finish = ok)));
    renderWithI18n(<Host initial="d_crown" />);
    fireEvent.click(radio("Leaf"));
    expect(authState.getState().user?.avatarDecorationUrl).toBe(CATALOGUE[1].url);
    // Every choice waits while the request runs.
    expect(radio("Crown").disabled).toBe(true);
    await act(async () => finish({ success: true }));
    expect(apiFetch.mock.calls[0][1]).toEqual({ method: "PUT", body: { decorationId: "d_leaf" } });
    expect(radio("Leaf").checked).toBe(true);

    apiFetch.mockResolvedValueOnce(undefined);
    await act(async () => fireEvent.click(radio("No decoration")));
    expect(apiFetch.mock.calls[1][1]).toEqual({ method: "DELETE" });
    expect(authState.getState().user?.avatarDecoration).toBe("");
  });

  it("puts the previous choice back when the save fails, with the reason under the group", async () => {
    setDecorationCatalogue(() => CATALOGUE);
    apiFetch.mockRejectedValueOnce(new ApiError("Decoration retired", 404, { message: "Decoration retired" }));
    renderWithI18n(<Host initial="d_crown" />);
    await act(async () => fireEvent.click(radio("Leaf")));
    expect(radio("Crown").checked).toBe(true);
    expect(authState.getState().user?.avatarDecoration).toBe("d_crown");
    expect(screen.getByRole("alert").textContent).toBe("Decoration retired");
  });
});
