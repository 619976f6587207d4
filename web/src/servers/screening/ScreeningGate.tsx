// The page a pending member sees instead of the server: its rules to accept, or the wait
// for an admin's approval.
import { useState } from "react";
import { useNavigate } from "react-router";
import { Trans, useLingui } from "@lingui/react/macro";
import { showToast } from "../../ui/dialogs";
import { leaveServer } from "../serverActions";
import type { Server } from "../types";
import { acceptScreening, useScreeningStatus } from "./screeningState";
import "./screening.css";

export type ScreeningGateProps = { server: Server };

const blank = (v: unknown) => typeof v === "string" && v.trim() === "";

/** Whether the server page shows the gate instead of the server. */
export function showsScreeningGate(server: Server, status: string | null): boolean {
  if (server.screeningEnabled === false) return false;
  if (blank(server.screeningRules) && blank(server.screeningTerms)) return false;
  return status === "pending_acceptance" || status === "pending_approval";
}

export function ScreeningGate({ server }: ScreeningGateProps) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const status = useScreeningStatus(server.id);
  const [agreed, setAgreed] = useState(false);
  const [busy, setBusy] = useState(false);
  const name = server.name ?? "";
  const rules = String(server.screeningRules ?? "")
    .split("\n")
    .map((l) => l.trim())
    .filter(Boolean);

  const accept = async () => {
    setBusy(true);
    const r = await acceptScreening(server.id);
    setBusy(false);
    if (!r.success) return showToast(t`Failed to accept rules. Please try again.`, "error");
    if (r.status === "accepted") showToast(t`Welcome to ${name}!`, "success");
  };
  const leave = async () => {
    setBusy(true);
    const r = await leaveServer(server.id);
    setBusy(false);
    if (!r.success) return showToast(r.error || t`Failed to leave server`, "error");
    showToast(t`Left the server`, "success");
    void navigate("/");
  };

  return (
    <div className="screening-gate" data-screening-status={status ?? ""}>
      <div className="screening-card">
        <header className="screening-header">
          {server.icon ? <img className="screening-icon" src={server.icon} alt="" /> : <span className="screening-icon screening-initial">{name.trim().charAt(0).toUpperCase() || "?"}</span>}
          <h1 className="screening-name">{name}</h1>
          <p className="screening-lede">
            <Trans>Please review and accept the server rules to continue</Trans>
          </p>
        </header>
        {status === "pending_approval" ? (
          <section className="screening-pending">
            <h2>
              <Trans>Pending Approval</Trans>
            </h2>
            <p>
              <Trans>You've accepted the rules. An admin needs to approve your membership before you can access this server.</Trans>
            </p>
            <div className="screening-actions">
              <button type="button" className="screening-leave" disabled={busy} onClick={() => void leave()}>
                <Trans>Leave Server</Trans>
              </button>
            </div>
          </section>
        ) : (
          <section className="screening-review">
            <h2>
              <Trans>Server Rules</Trans>
            </h2>
            <ol className="screening-rules">
              {rules.map((r, i) => (
                <li key={i}>{r}</li>
              ))}
            </ol>
            <h2>
              <Trans>Terms & Conditions</Trans>
            </h2>
            <p className="screening-terms">{String(server.screeningTerms ?? "")}</p>
            <label className="screening-agree">
              <input type="checkbox" checked={agreed} onChange={(e) => setAgreed(e.target.checked)} />
              <Trans>I have read and agree to the server rules and terms</Trans>
            </label>
            <div className="screening-actions">
              <button type="button" className="screening-leave" disabled={busy} onClick={() => void leave()}>
                <Trans>Leave Server</Trans>
              </button>
              <button type="button" className="screening-accept" disabled={!agreed || busy} onClick={() => void accept()}>
                <Trans>Accept</Trans>
              </button>
            </div>
          </section>
        )}
      </div>
    </div>
  );
}
