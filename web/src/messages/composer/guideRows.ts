// The formatting guide's rows: each markup as inserted, block rows on a line of their own.
import { t } from "@lingui/core/macro";

export type GuideRow = { markup: string; block: boolean };
export type GuideSection = { title: string; rows: GuideRow[] };

/** The guide's sections; the Extras' times are one hour after `openedAt` (ms). */
export function guideSections(openedAt: number, appUrl: string): GuideSection[] {
  const inline = (markup: string): GuideRow => ({ markup, block: false });
  const block = (markup: string): GuideRow => ({ markup, block: true });
  const unix = Math.floor(openedAt / 1000) + 3600;
  const tick = "`";
  return [
    {
      title: t`Text`,
      rows: [
        inline(`**${t`bold`}**`),
        inline(`*${t`italic`}*`),
        inline(`__${t`underline`}__`),
        inline(`~~${t`strikethrough`}~~`),
        inline(`||${t`spoiler`}||`),
        inline(`${tick}${t`code`}${tick}`),
        inline(`[${t`link text`}](${appUrl})`),
      ],
    },
    {
      title: t`Posts`,
      rows: [
        block(`# ${t`Big title`}`),
        block(`## ${t`Section`}`),
        block(`-# ${t`Small grey text`}`),
        block(`- ${t`List item`}`),
        block(`1. ${t`Numbered item`}`),
        block(`- [ ] ${t`To do`}\n- [x] ${t`Done`}`),
        block(`> ${t`Quote`}`),
        block(`> [!NOTE]\n> ${t`Something to know`}`),
        block(`> [!TIP]\n> ${t`A helpful hint`}`),
        block(`> [!WARNING]\n> ${t`Be careful`}`),
        block(`| ${t`Day`} | ${t`Time`} |\n| --- | --- |\n| ${t`Sat`} | 20:00 |`),
        block('```js\nconst hi = "there";\n```'),
        block("---"),
      ],
    },
    {
      title: t`Extras`,
      rows: [inline(`<t:${unix}:R>`), inline(`<t:${unix}:F>`), inline(":tada:"), inline("$e^{i\\pi} + 1 = 0$")],
    },
  ];
}
