// The signed-in start screen: the home page (on narrow windows the chats list), the friends
// view or the discovery page, as `view` says; `showDmList=true` opens the full-screen list.
import { useEffect, useState } from "react";
import { useSearchParams } from "react-router";
import { useIsMobile } from "../../ui/viewport";
import { useConversationsQuery, useFriendsQuery, usePendingRequestsQuery } from "../relationshipQueries";
import { ChatsList, DmListScreen } from "./ConversationLists";
import { FriendsView } from "./FriendsView";
import { HomePage } from "./HomePage";
import { homeSources } from "./homeSources";
import "./home.css";

function Discovery() {
  const Slot = homeSources.ServerDiscovery;
  return <Slot />;
}

export function Dashboard() {
  const [params, setParams] = useSearchParams();
  const narrow = useIsMobile();
  const view = params.get("view");
  const [dmList, setDmList] = useState(false);
  useFriendsQuery();
  useConversationsQuery();
  // The summary and the friends panel count the waiting requests.
  usePendingRequestsQuery();

  const wantsDmList = params.get("showDmList") === "true";
  useEffect(() => {
    if (!wantsDmList) return;
    if (narrow) setDmList(true);
    const next = new URLSearchParams(params);
    next.delete("showDmList");
    setParams(next, { replace: true });
  }, [wantsDmList, narrow, params, setParams]);

  const content = view === "friends" ? <FriendsView /> : view === "discover" ? <Discovery /> : narrow ? <ChatsList /> : <HomePage />;
  return (
    <div className="dashboard" data-view={view ?? "home"}>
      {content}
      {dmList && <DmListScreen onClose={() => setDmList(false)} />}
    </div>
  );
}

export default Dashboard;
