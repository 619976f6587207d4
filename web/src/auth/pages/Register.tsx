// Stand-in until the sign-in screens land.
export default function Register() {
  return <div data-screen="register" />;
}
