// Stand-in until the sign-in screens land.
export default function Login() {
  return <div data-screen="login" />;
}
