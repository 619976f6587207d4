export default function AccountTab() {
  return null;
}
