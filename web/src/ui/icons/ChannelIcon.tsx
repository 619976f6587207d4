// The icon of a channel type; a channel the user may not enter shows a lock.
import { CalendarIcon, GameIcon, HashIcon, LockIcon, MailIcon, MegaphoneIcon, SpeakerIcon, TasksIcon, ThreadsIcon, type Icon } from "./icons";

const BY_TYPE: Record<string, Icon> = {
  voice: SpeakerIcon,
  video: SpeakerIcon,
  calendar: CalendarIcon,
  tasks: TasksIcon,
  game: GameIcon,
  threads: ThreadsIcon,
  announcement: MegaphoneIcon,
  dm: MailIcon,
};

export function ChannelIcon({ type, locked = false }: { type: unknown; locked?: boolean }) {
  const Drawn = locked ? LockIcon : (BY_TYPE[typeof type === "string" ? type : ""] ?? HashIcon);
  return <Drawn data-channel-icon={locked ? "locked" : typeof type === "string" && type in BY_TYPE ? type : "text"} />;
}
