// Records what clients send; later areas add their events.
export function register({ io, control }) {
  io.on("connection", (socket) => {
    socket.onAny((event, payload) => control.received.push({ event, payload, at: Date.now() }));
  });
}
