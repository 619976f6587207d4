// The demo run's world, which moves on its own: seeded friends post, type and change status
// without a client of their own. Every view of them reads the one presence map, and the
// platform's lists and events tell the same presence.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, navigateInPage, openSignedInAt, setUpRig, until } from "./harness.mjs";

const rig = setUpRig({ platform: true, live: true });

// Page code: what each view on the page says of the person.
const statusesOf = (id) => ({
  friends: document.querySelector(`.fp-row[data-user-id="${id}"]`)?.dataset.status ?? null,
  conversations: document.querySelector(`.dm-row[data-user-id="${id}"] .dm-avatar`)?.dataset.status ?? null,
  members: document.querySelector(`.member-row[data-member-id="${id}"] .ui-avatar-dot`)?.dataset.status ?? null,
});

describe("the live demo world", () => {
  it("friends who talk without a client of their own show one status, not offline, in every view", async (t) => {
    const { page } = await openSignedInAt(rig, t, "/dashboard");
    // Their statuses change every few seconds: the views must agree on the same one.
    const home = await until("the home views agreeing on Alice", async () => {
      const s = await page.evaluate(statusesOf, "u_alice");
      return s.friends && s.friends !== "offline" && s.friends === s.conversations && s;
    });
    assert.notEqual(home.friends, "offline");

    await navigateInPage(page, "/servers/s_hq/channels/c_hq_general");
    await until("the member list showing Alice present", async () => {
      const s = await page.evaluate(statusesOf, "u_alice");
      return s.members && s.members !== "offline";
    });

    // Gus's status moves only when told: a change reaches the friends panel and the conversation list alike.
    await navigateInPage(page, "/dashboard");
    await until("Gus online at home", async () => {
      const s = await page.evaluate(statusesOf, "u_gus");
      return s.friends === "online" && s.conversations === "online";
    });
    await control("/presence/set", { userId: "u_gus", statusType: "dnd" });
    await until("the home views showing Gus's Do Not Disturb", async () => {
      const s = await page.evaluate(statusesOf, "u_gus");
      return s.friends === "dnd" && s.conversations === "dnd";
    });
  });
});
