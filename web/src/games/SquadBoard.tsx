// The squad board in the user panel's call strip: teammates' health, money and life.
import { useEffect, useReducer } from "react";
import { useLingui } from "@lingui/react/macro";
import { callAdapter } from "../calls";
import { useAuthState } from "../core/session/authState";
import { generatedAvatar, pictureUrl } from "../social";
import { FallbackPicture } from "../ui/FallbackPicture";
import { healthBar, squadRows, type SquadRow } from "./squad";
import { useIntegrationStore } from "./integrationStore";
import "./squadBoard.css";

function Row({ row }: { row: SquadRow }) {
  const { t, i18n } = useLingui();
  const s = row.state;
  const name = row.self ? t`You` : row.name || t`Teammate`;
  const bar = healthBar(s.health);
  return (
    <li className="squad-row" data-alive={s.alive} style={s.alive ? undefined : { opacity: 0.6 }}>
      <FallbackPicture className="squad-avatar" src={pictureUrl(row.avatarUrl)} fallback={<img className="squad-avatar" src={generatedAvatar(row.userId)} alt="" />} />
      <div className="squad-main">
        <div className="squad-name">
          <span>{name}</span>
          {!s.alive && <span className="squad-dead">{t`Dead`}</span>}
        </div>
        {s.alive && (
          <div className="squad-health">
            <div className={`squad-health-fill squad-${bar.tone}`} data-tone={bar.tone} style={{ width: `${bar.width}%` }} />
          </div>
        )}
      </div>
      <span className="squad-money" data-tip={t`Money`} title={t`Money`}>
        ${new Intl.NumberFormat(i18n.locale || undefined).format(s.money)}
      </span>
    </li>
  );
}

export function SquadBoard() {
  const { t } = useLingui();
  const [, bump] = useReducer((n: number) => n + 1, 0);
  useEffect(() => callAdapter.subscribe(bump), []);
  const squad = useIntegrationStore((s) => s.squad);
  const live = useIntegrationStore((s) => s.live);
  const user = useAuthState((s) => s.user);
  if (!callAdapter.inCall() || Object.keys(squad).length === 0) return null;
  const rows = squadRows(squad, live, user ? { id: user.id, avatarUrl: user.avatarUrl || null } : null, callAdapter.voiceMember);
  return (
    <section className="squad-board" aria-label={t`Squad`}>
      <h3 className="squad-heading">{t`Squad`}</h3>
      <ul className="squad-list">
        {rows.map((r) => (
          <Row key={r.self ? "self" : r.userId} row={r} />
        ))}
      </ul>
    </section>
  );
}
