// Stand-in until the sign-in screens land.
export default function PendingVerification(props: { type: "pending_verification" | "account_disabled"; underage: boolean }) {
  return <div data-screen="pending-verification" data-type={props.type} data-underage={String(props.underage)} />;
}
