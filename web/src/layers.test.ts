import { readFileSync, readdirSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";

// The import rules of the client's folders, read from every source file: which folder may
// import which, areas reaching each other and the overlay pages only through an index.ts,
// a few names only one place may import, and no area reaching itself again through others.
const SRC = resolve(__dirname);
const LAYERS = new Set(["app", "core", "host", "i18n", "ui", "overlay"]);
const HOOK_SETTERS = new Set(["setSessionHooks", "setGatewayHooks"]);
const WIRING = new Set(["app/wiring.ts", "app/gatewayTestHooks.ts", "app/sessionTestHooks.ts"]);

type Edge = {
  /** The importing file, relative to src/. */
  from: string;
  spec: string;
  /** The names it imports, where the import names them. */
  names: readonly string[];
  /** The importing file is a test or a test's helper. */
  test: boolean;
  /** Only types: erased from the program, so it never loads the other module. */
  typeOnly?: boolean;
};

const folderOf = (path: string) => path.split("/")[0];

/** The import target relative to src/ ("../x" may leave it), or null for a package. */
function target(edge: Edge): string | null {
  if (!edge.spec.startsWith(".")) return null;
  return relative(SRC, resolve(SRC, dirname(edge.from), edge.spec)).replace(/\.(tsx?|js)$/, "");
}

/** Why an import is not allowed, or null. */
function forbidden(edge: Edge): string | null {
  const from = folderOf(edge.from);
  const to = target(edge);
  if (edge.names.includes("invoke") && to !== null && folderOf(to) === "host" && from !== "host") {
    return "only host/ calls invoke";
  }
  if (edge.names.some((n) => HOOK_SETTERS.has(n)) && !WIRING.has(edge.from) && !edge.test) {
    return "only app/wiring.ts sets the session's and the gateway's hooks";
  }
  if (edge.spec === "@lingui/core/macro" && edge.from.endsWith(".tsx") && !edge.test) {
    return "components take their texts through useLingui or <Trans>";
  }
  if (to === null) return null;
  if (to.startsWith("..")) return edge.test ? null : "sources stay inside src/";
  const [folder, ...rest] = to.split("/");
  if (folder === from || from === "app") return null;
  const throughIndex = rest.length === 0 || (rest.length === 1 && rest[0] === "index");
  const isArea = (f: string) => !LAYERS.has(f);
  switch (from) {
    case "host":
    case "i18n":
      return `${from}/ imports no other folder`;
    case "core":
      return folder === "host" || folder === "i18n" ? null : "core/ imports only host/ and i18n/";
    case "ui":
      return folder === "core" || folder === "i18n" ? null : "ui/ imports only core/ and i18n/";
  }
  if (folder === "app") return `${from}/ never imports app/`;
  if (from === "overlay" && isArea(folder)) return "overlay/ never imports an area";
  if (folder === "core" || folder === "ui" || folder === "host" || folder === "i18n") return null;
  return throughIndex ? null : `another area and overlay/ only through their index.ts`;
}

/**
 * A cycle of areas as a path that ends where it starts, or null. Only the program's own
 * imports count: a test may set up its neighbours, and a type-only import never loads one.
 */
function areaCycle(edges: readonly Edge[]): string[] | null {
  const next = new Map<string, Set<string>>();
  for (const e of edges) {
    const to = target(e);
    if (e.test || e.typeOnly || to === null || to.startsWith("..")) continue;
    const [from, into] = [folderOf(e.from), folderOf(to)];
    if (from === into || LAYERS.has(from) || LAYERS.has(into)) continue;
    if (!next.has(from)) next.set(from, new Set());
    next.get(from)!.add(into);
  }
  const done = new Set<string>();
  const path: string[] = [];
  const visit = (area: string): string[] | null => {
    const at = path.indexOf(area);
    if (at >= 0) return [...path.slice(at), area];
    if (done.has(area)) return null;
    path.push(area);
    for (const to of [...(next.get(area) ?? [])].sort()) {
      const cycle = visit(to);
      if (cycle) return cycle;
    }
    path.pop();
    done.add(area);
    return null;
  };
  for (const area of [...next.keys()].sort()) {
    const cycle = visit(area);
    if (cycle) return cycle;
  }
  return null;
}

const importsOf = (path: string): Edge[] => edgesOfText(readFileSync(join(SRC, path), "utf8"), path);

function edgesOfText(text: string, path = "area/x.ts"): Edge[] {
  const file = ts.createSourceFile(path, text, ts.ScriptTarget.Latest, true);
  const edges: Omit<Edge, "test">[] = [];
  const visit = (node: ts.Node) => {
    if ((ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) && node.moduleSpecifier && ts.isStringLiteral(node.moduleSpecifier)) {
      const names: string[] = [];
      const bindings = ts.isImportDeclaration(node) ? node.importClause?.namedBindings : node.exportClause;
      let typeNames = 0;
      if (bindings && (ts.isNamedImports(bindings) || ts.isNamedExports(bindings))) {
        for (const el of bindings.elements) {
          names.push((el.propertyName ?? el.name).text);
          if (el.isTypeOnly) typeNames += 1;
        }
      }
      const clause = ts.isImportDeclaration(node) ? node.importClause : node;
      // A default import beside `{ type X }` still loads the module.
      const defaulted = ts.isImportDeclaration(node) && !!node.importClause?.name;
      const typeOnly = !!clause?.isTypeOnly || (names.length > 0 && typeNames === names.length && !defaulted);
      edges.push({ from: path, spec: node.moduleSpecifier.text, names, typeOnly });
    } else if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword) {
      const [arg] = node.arguments;
      if (arg && ts.isStringLiteral(arg)) edges.push({ from: path, spec: arg.text, names: [] });
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  const test = /\.test\.tsx?$/.test(path) || edges.some((e) => e.spec === "vitest" || e.spec.startsWith("@testing-library/"));
  return edges.map((e) => ({ ...e, test }));
}

function sourceFiles(): string[] {
  return readdirSync(SRC, { recursive: true, encoding: "utf8" })
    .map((f) => f.split("\\").join("/"))
    .filter((f) => /\.(tsx?|js)$/.test(f) && !f.startsWith("i18n/locales/"));
}

describe("import rules", () => {
  it("no source file imports across a forbidden edge, and the areas import each other in no circle", () => {
    const files = sourceFiles();
    expect(files.length).toBeGreaterThan(100);
    const edges = files.flatMap(importsOf);
    const broken = edges.flatMap((e) => {
      const why = forbidden(e);
      return why ? [`${e.from} → ${e.spec}: ${why}`] : [];
    });
    expect(broken).toEqual([]);
    expect(areaCycle(edges)?.join(" → ") ?? null).toBeNull();
  }, 60_000); // parses every source file: slow on a busy machine

  const program = (from: string, spec: string, over: Partial<Edge> = {}): Edge => ({ from, spec, names: [], test: false, ...over });
  it.each<[string, Edge[], string[] | null]>([
    ["two areas both ways", [program("servers/page/P.tsx", "../../messages"), program("messages/x.ts", "../servers")], ["messages", "servers", "messages"]],
    [
      "a circle of three",
      [program("auth/x.ts", "../servers"), program("servers/x.ts", "../social"), program("social/x.ts", "../auth")],
      ["auth", "servers", "social", "auth"],
    ],
    ["one way only", [program("messages/x.ts", "../servers"), program("social/x.ts", "../servers"), program("social/y.ts", "../messages")], null],
    ["back only in a test", [program("messages/x.ts", "../servers"), program("servers/x.test.ts", "../messages", { test: true })], null],
    ["back only for types", [program("messages/x.ts", "../servers"), program("servers/x.ts", "../messages", { typeOnly: true })], null],
    ["through app/ and a layer", [program("messages/x.ts", "../core/x"), program("core/x.ts", "../messages"), program("app/x.ts", "../messages")], null],
    ["inside one area", [program("servers/a/x.ts", "../b/y"), program("servers/b/y.ts", "../a/x")], null],
  ])("a cycle of areas: %s", (_what, edges, cycle) => {
    expect(areaCycle(edges)).toEqual(cycle);
  });

  it.each<[string, boolean]>([
    ['import type { A } from "../messages";', true],
    ['import { type A, type B } from "../messages";', true],
    ['export type { A } from "../messages";', true],
    ['import { type A, b } from "../messages";', false],
    ['import C, { type A } from "../messages";', false],
    ['import "../messages";', false],
    ['export * from "../messages";', false],
  ])("%s counts as types only: %s", (text, typeOnly) => {
    expect(edgesOfText(text).map((e) => e.typeOnly)).toEqual([typeOnly]);
  });

  const edge = (from: string, spec: string, names: string[] = []): Edge => ({ from, spec, names, test: from.includes(".test.") });
  it.each<[Edge, boolean]>([
    [edge("host/window.ts", "./index", ["invoke"]), true],
    [edge("host/window.ts", "../core/logger"), false],
    [edge("i18n/index.ts", "../ui/Banner"), false],
    [edge("core/gateway/x.ts", "../../host/window"), true],
    [edge("core/gateway/x.ts", "../../ui/Banner"), false],
    [edge("ui/Banner.tsx", "../core/logger"), true],
    [edge("ui/dialogs/Modal.tsx", "../../host/window"), false],
    [edge("ui/Banner.tsx", "../auth"), false],
    [edge("auth/x.ts", "../social"), true],
    [edge("auth/x.ts", "../social/index"), true],
    [edge("auth/x.ts", "../social/gateway"), false],
    [edge("auth/x.ts", "../overlay"), true],
    [edge("auth/x.ts", "../overlay/overlaySettings"), false],
    [edge("auth/x.ts", "../app/wiring"), false],
    [edge("auth/x.ts", "../core/session/tokens"), true],
    [edge("overlay/chat/x.tsx", "../../auth"), false],
    [edge("overlay/chat/x.tsx", "../../ui/nameHue"), true],
    [edge("app/x.ts", "../social/gateway"), true],
    [edge("app/x.ts", "../host", ["invoke"]), false],
    [edge("overlay/voice/x.tsx", "../../host", ["emit", "invoke"]), false],
    [edge("core/gateway/x.ts", "../session/sessionHooks", ["setSessionHooks"]), false],
    [edge("core/session/x.test.ts", "./sessionHooks", ["setSessionHooks"]), true],
    [edge("app/wiring.ts", "../core/session/sessionHooks", ["setSessionHooks"]), true],
    [edge("auth/Page.tsx", "@lingui/core/macro", ["t"]), false],
    [edge("ui/dialogs/dialogs.ts", "@lingui/core/macro", ["t"]), true],
    [edge("core/x.ts", "../../vite/languages"), false],
    [edge("core/x.test.ts", "../../vite/languages"), true],
  ])("%j allowed: %s", (e, allowed) => {
    expect(forbidden(e) === null).toBe(allowed);
  });
});
