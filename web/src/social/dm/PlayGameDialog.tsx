// Choosing a game to play with the peer (or alone): the catalogue filtered by a search, each
// game with the entries its player counts allow.
import { useEffect, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { pictureUrl } from "../UserAvatar";
import { Modal, showErrorToast } from "../../ui/dialogs";
import { openModal, type HostedModalProps } from "../../ui/overlays";
import { dmPageHooks } from "./dmPageHooks";
import { filterGames, gameEntries, type CatalogGame } from "./dmTexts";
import { startGameSession } from "./gameCatalog";
import { PlayIcon } from "../../ui/icons";
import "./dm.css";

export function PlayGameDialog({ isOpen, onClose, games, peerId }: HostedModalProps & { games: CatalogGame[]; peerId: string }) {
  const { t } = useLingui();
  const [query, setQuery] = useState("");
  const [busy, setBusy] = useState(false);
  const shown = filterGames(games, query);
  const start = async (game: CatalogGame, solo: boolean) => {
    if (busy) return;
    setBusy(true);
    try {
      const session = await startGameSession(game.id, peerId, solo);
      onClose();
      dmPageHooks.openGameSession?.(session);
    } catch {
      showErrorToast(t`Couldn't start the game`);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal isOpen={isOpen} onClose={onClose} dismissable={!busy} title={t`Play a game`} size="md" className="play-game-dialog">
      <input
        className="play-game-search"
        type="search"
        value={query}
        placeholder={t`Search games…`}
        aria-label={t`Search games`}
        autoFocus
        onChange={(e) => setQuery(e.target.value)}
      />
      {shown.length === 0 ? (
        <p className="play-game-empty">{t`No games match that.`}</p>
      ) : (
        <ul className="play-game-list">
          {shown.map((g) => {
            const icon = pictureUrl(g.iconUrl);
            return (
              <li key={g.id} className="play-game-row" data-game-id={g.id}>
                {icon ? <img className="play-game-icon" src={icon} alt="" /> : <span className="play-game-icon" aria-hidden="true" />}
                <span className="play-game-text">
                  <span className="play-game-name">{g.name}</span>
                  {g.shortDescription && <span className="play-game-description">{g.shortDescription}</span>}
                </span>
                <span className="play-game-entries">
                  {gameEntries(g).map((e) => (
                    <button
                      key={e.solo ? "solo" : "together"}
                      type="button"
                      className={`dm-button${e.solo ? " dm-button--secondary" : ""}`}
                      data-entry={e.solo ? "solo" : "together"}
                      disabled={busy}
                      aria-label={e.label ?? g.name}
                      onClick={() => void start(g, e.solo)}
                    >
                      {e.label ?? <PlayIcon />}
                    </button>
                  ))}
                </span>
              </li>
            );
          })}
        </ul>
      )}
    </Modal>
  );
}

export function openPlayGameDialog(games: CatalogGame[], peerId: string): void {
  openModal(PlayGameDialog, { games, peerId });
}

/** The catalogue for the header's button: empty until (and unless) it loads. */
export function useGameCatalog(load: () => Promise<CatalogGame[]>): CatalogGame[] {
  const [games, setGames] = useState<CatalogGame[]>([]);
  useEffect(() => {
    let live = true;
    void load().then((g) => live && setGames(g));
    return () => void (live = false);
  }, [load]);
  return games;
}
