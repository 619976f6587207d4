import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

const saving = vi.hoisted(() => ({ fail: null as unknown }));
vi.mock("../core/api/apiFetch", () => ({
  apiFetch: async () => {
    if (saving.fail) throw saving.fail;
    return { success: true };
  },
}));

import { ApiError } from "../core/api/apiError";
import { authState, initialAuthFields } from "../core/session/authState";
import { initI18n } from "../i18n";
import { renderWithI18n } from "../i18n/testRender";
import { BirthYearPrompt } from "./BirthYearPrompt";

beforeAll(() => initI18n());
beforeEach(() => {
  saving.fail = null;
  authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, needsBirthYear: true });
});
afterEach(cleanup);

async function confirm(year: string) {
  renderWithI18n(<BirthYearPrompt />);
  fireEvent.change(screen.getByPlaceholderText("YYYY"), { target: { value: year } });
  await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Confirm" })));
}

describe("a failed save of the birth year", () => {
  const FALLBACK = "Couldn't save your birth year. Please try again.";
  it.each<[string, unknown, string]>([
    ["a status without a message", new ApiError("HTTP 500", 500, {}), FALLBACK],
    ["no answer at all", new TypeError("Failed to fetch"), FALLBACK],
    ["an error of the client's own, not the server's", new Error("No authentication token available"), FALLBACK],
    ["the server's reason", new ApiError("That year doesn't look right.", 400, { message: "That year doesn't look right." }), "That year doesn't look right."],
  ])("%s", async (_what, failure, shown) => {
    saving.fail = failure;
    await confirm("1990");
    expect(screen.getByRole("alert")).toHaveTextContent(shown);
    expect(authState.getState().needsBirthYear).toBe(true);
  });

  it("a saved year closes the prompt", async () => {
    await confirm("1990");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(authState.getState().needsBirthYear).toBe(false);
  });
});
