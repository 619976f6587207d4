import { describe, expect, it } from "vitest";
import {
  buildBirthday,
  daysInMonth,
  emailChangeFailure,
  emptyForm,
  formFromProfile,
  isDirty,
  jpegName,
  KIB,
  MIB,
  profileBody,
  resizeTarget,
  snapshot,
  type AccountForm,
  type BirthdayParts,
  type SocialLink,
} from "./accountForm";

describe("birthday selects", () => {
  it.each<[string, string, Partial<BirthdayParts>, string]>([
    ["a month alone starts on the 1st of no year", "", { month: 5 }, "0000-05-01"],
    ["a day alone takes January", "", { day: 12 }, "0000-01-12"],
    ["a year keeps month and day", "0000-07-04", { year: 1999 }, "1999-07-04"],
    ["no year again", "1999-07-04", { year: null }, "0000-07-04"],
    ["clearing the month empties a full birthday", "1999-07-04", { month: null }, ""],
    ["31 January to February of no year ends on the 29th", "0000-01-31", { month: 2 }, "0000-02-29"],
    ["29 February kept in a leap year", "0000-02-29", { year: 2004 }, "2004-02-29"],
    ["29 February moved to the 28th in a common year", "0000-02-29", { year: 2003 }, "2003-02-28"],
    ["2000 is a leap year", "0000-02-29", { year: 2000 }, "2000-02-29"],
    ["1900 is not", "0000-02-29", { year: 1900 }, "1900-02-28"],
    ["31 May to April ends on the 30th", "1990-05-31", { month: 4 }, "1990-04-30"],
    ["a day past the month is clamped", "1990-04-01", { day: 31 }, "1990-04-30"],
  ])("%s", (_what, current, change, want) => {
    expect(buildBirthday(current, change)).toBe(want);
  });

  it.each([
    [null, null, 31],
    [2, null, 29],
    [2, 2023, 28],
    [2, 2024, 29],
    [11, 2024, 30],
    [12, 2024, 31],
  ])("month %s of %s has %i days", (month, year, days) => {
    expect(daysInMonth(month, year)).toBe(days);
  });
});

const filled = (over: Partial<AccountForm> = {}): AccountForm => ({ ...emptyForm(), name: "Demo", username: "demo", email: "demo@corvel.test", ...over });
const link = (url: string): SocialLink => ({ platform: "custom", url, displayName: "" });

describe("dirty rule", () => {
  const base = filled();
  const baseLinks = [link("https://a.example")];
  const baseline = snapshot(base, baseLinks);
  const dirty = (over: Partial<Parameters<typeof isDirty>[0]>) =>
    isDirty({ baseline, form: base, links: baseLinks, pendingFiles: false, sessionEmail: "demo@corvel.test", ...over });

  it.each<[string, Partial<Parameters<typeof isDirty>[0]>, boolean]>([
    ["unchanged", {}, false],
    ["no baseline yet, whatever changed", { baseline: null, pendingFiles: true, form: filled({ name: "X" }) }, false],
    ["a pending picture", { pendingFiles: true }, true],
    ["a changed text", { form: filled({ bio: "hello" }) }, true],
    ["a changed switch", { form: filled({ birthdayPublic: false }) }, true],
    ["an added link row", { links: [...baseLinks, link("")] }, true],
    ["an edited link", { links: [link("https://b.example")] }, true],
    ["an e-mail unlike the session's", { form: filled({ email: "new@corvel.test" }) }, true],
    ["a new decoration (saved on its own)", { form: filled({ avatarDecoration: "d_crown" }) }, false],
    ["a session e-mail that the baseline never held", { form: filled({ email: "x@y.z" }), sessionEmail: "x@y.z" }, false],
  ])("%s", (_what, over, want) => {
    expect(dirty(over)).toBe(want);
  });
});

describe("profile body", () => {
  it("sends empties as null, never the e-mail, and drops blank links", () => {
    const body = profileBody(filled({ bio: "about", primaryColor: "#112233" }), [link("https://a.example"), link("   "), link("")]);
    expect(body).toEqual({
      name: "Demo",
      username: "demo",
      bio: "about",
      pronouns: "",
      customStatus: "",
      avatarUrl: "",
      bannerUrl: "",
      birthday: null,
      birthdayPublic: true,
      primaryColor: "#112233",
      secondaryColor: null,
      profileEffectUrl: null,
      profileEffectOpacity: 50,
      email: "",
      socialLinks: [link("https://a.example")],
    });
  });
});

describe("filling the form", () => {
  const session = { name: "demo", email: "demo@corvel.test" };

  it("takes the private birthday from the birth record and marks it private", () => {
    const f = formFromProfile({ username: "demo" }, { privateBirthday: "0000-03-09", birthYear: 1990 }, session);
    expect([f.birthday, f.birthdayPublic]).toEqual(["0000-03-09", false]);
  });

  it("prefers the profile's public birthday", () => {
    const f = formFromProfile({ birthday: "1990-01-02" }, { privateBirthday: "0000-03-09" }, session);
    expect([f.birthday, f.birthdayPublic]).toEqual(["1990-01-02", true]);
  });

  it("keeps the profile's display name over the session's username, the e-mail from the session", () => {
    const f = formFromProfile({ name: "Demo Player", username: "demo" }, null, session);
    expect([f.name, f.email]).toEqual(["Demo Player", "demo@corvel.test"]);
    expect(formFromProfile({ username: "demo" }, null, session).name).toBe("demo");
  });

  it.each([
    [undefined, 50],
    [null, 50],
    [0, 0],
    [80, 80],
    [250, 100],
  ])("effect opacity %s reads as %i", (raw, want) => {
    expect(formFromProfile({ profileEffectOpacity: raw }, null, session).profileEffectOpacity).toBe(want);
  });
});

describe("shrinking before upload", () => {
  it.each<[string, "avatar" | "banner", number, number, number, { width: number; height: number } | null]>([
    ["a 600 KiB avatar fits 256 by 256", "avatar", 600 * KIB, 1024, 1024, { width: 256, height: 256 }],
    ["a tall 600 KiB avatar keeps its shape", "avatar", 600 * KIB, 800, 1600, { width: 128, height: 256 }],
    ["a 400 KiB avatar goes as cropped", "avatar", 400 * KIB, 1024, 1024, null],
    ["exactly 500 KiB goes as cropped", "avatar", 500 * KIB, 1024, 1024, null],
    ["a 2 MiB banner is 300 high", "banner", 2 * MIB, 1760, 520, { width: 1015, height: 300 }],
    ["a 900 KiB banner goes as cropped", "banner", 900 * KIB, 1760, 520, null],
  ])("%s", (_what, kind, bytes, w, h, want) => {
    expect(resizeTarget(kind, bytes, w, h)).toEqual(want);
  });

  it.each([
    ["photo.png", "photo.jpg"],
    ["cropped-avatar.jpg", "cropped-avatar.jpg"],
    ["archive.tar.gif", "archive.tar.jpg"],
    ["noext", "noext.jpg"],
  ])("%s is sent as %s", (name, want) => expect(jpegName(name)).toBe(want));
});

describe("e-mail change failures", () => {
  it.each([
    ["Current password is incorrect", "INVALID_CURRENT_PASSWORD", { kind: "password" }],
    ["Wrong password", "", { kind: "password" }],
    ["Email is already in use", "EMAIL_EXISTS", { kind: "email", message: "Email is already in use" }],
    ["", "EMAIL_EXISTS", { kind: "email", message: "" }],
    ["Rate limited", "", { kind: "other" }],
  ])("%j (%s)", (message, code, want) => expect(emailChangeFailure(message, code)).toEqual(want));
});
