export default function PasswordTab() {
  return null;
}
