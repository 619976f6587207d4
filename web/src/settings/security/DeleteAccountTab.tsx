export default function DeleteAccountTab() {
  return null;
}
