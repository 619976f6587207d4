export default function SessionsTab() {
  return null;
}
