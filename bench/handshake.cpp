// The hit handshake between a search thread and its receiver, alone: the
// sender posts a message to an object window and waits on an event
// semaphore that the window procedure posts. Prints the time per round trip;
// the search's cost per hit cannot go below it.
//
//   bench_handshake [ROUND_TRIPS]
#include <os2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr ULONG UM_PING = WM_USER + 1;
HEV answered = 0;
HWND receiver = 0;
ULONG rounds = 200000;

MRESULT EXPENTRY ReceiverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_PING) {
    DosPostEventSem(answered);
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void Sender(void*) {
  auto start = std::chrono::steady_clock::now();
  for (ULONG i = 0; i < rounds; ++i) {
    WinPostMsg(receiver, UM_PING, 0, 0);
    DosWaitEventSem(answered, SEM_INDEFINITE_WAIT);
    ULONG posts = 0;
    DosResetEventSem(answered, &posts);
  }
  double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  std::printf("handshake: %lu round trips, %.0f ns each\n", static_cast<unsigned long>(rounds),
              ns / rounds);
  WinPostMsg(receiver, WM_QUIT, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) rounds = static_cast<ULONG>(std::strtoul(argv[1], nullptr, 10));
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  DosCreateEventSem(nullptr, &answered, 0, FALSE);
  WinRegisterClass(hab, "HandshakeReceiver", ReceiverProc, 0, 0);
  receiver = WinCreateWindow(HWND_OBJECT, "HandshakeReceiver", "", 0, 0, 0, 0, 0, 0, 0, 1, nullptr,
                             nullptr);
  _beginthread(Sender, nullptr, 65536, nullptr);
  QMSG q;
  while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
  WinDestroyWindow(receiver);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return 0;
}
