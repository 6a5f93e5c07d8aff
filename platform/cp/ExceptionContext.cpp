// CONTEXTRECORD from and to the machine context of a ucontext.
//
// x86-64: the general registers go into the E?? fields at full width, the
// segment registers and flags into theirs, the x87 environment and register
// stack into ctx_env and ctx_stack as FSAVE lays them out.
#include <cstring>

#include "ExceptionDispatch.h"

namespace cp {

#if defined(__x86_64__)

namespace {

// A null pfp, a frame without floating-point state, leaves ctx_env and ctx_stack at the zeros the
// caller's memset put there.
void FloatFromFpstate(const _libc_fpstate* pfp, PCONTEXTRECORD pctx) {
  if (!pfp) return;
  // FSAVE tag word: 2 bits per register, 11 = empty; the FXSAVE form has
  // one bit per register, 1 = in use.
  ULONG ulTag = 0;
  for (int i = 0; i < 8; ++i) {
    // With ftw 0x01 only register 0 is in use: its two bits stay 00 and the other seven pairs
    // become 11, so ulTag is 0xFFFC. Registers in use are all tagged 00, whatever value they hold.
    if (!(pfp->ftw & (1u << i))) ulTag |= 3u << (2 * i);
  }
  pctx->ctx_env[0] = pfp->cwd;
  pctx->ctx_env[1] = pfp->swd;
  pctx->ctx_env[2] = ulTag;
  pctx->ctx_env[3] = ULONG(pfp->rip);
  // The opcode belongs in the upper half of this word, so 0x01D9 is stored as 0x01D90000.
  pctx->ctx_env[4] = ULONG(pfp->fop) << 16;
  pctx->ctx_env[5] = ULONG(pfp->rdp);
  pctx->ctx_env[6] = 0;
  for (int i = 0; i < 8; ++i) {
    // Each register takes 10 bytes without gaps, 8 of significand and 2 of sign and exponent, so
    // register 1 fills bytes 10 to 19. The entries of _st are padded to 16 bytes, which rules out
    // one block copy.
    std::memcpy(pctx->ctx_stack + 10 * i, pfp->_st[i].significand, 8);
    std::memcpy(pctx->ctx_stack + 10 * i + 8, &pfp->_st[i].exponent, 2);
  }
}

}  // namespace

// The record is cleared first, so whatever is not filled in below reads as zero.
void ContextFromUcontext(const ucontext_t* puc, PCONTEXTRECORD pctx) {
  std::memset(pctx, 0, sizeof *pctx);
  const greg_t* g = puc->uc_mcontext.gregs;
  pctx->ContextFlags = CONTEXT_FULL;
  pctx->ctx_RegEdi = ULONG_PTR(g[REG_RDI]);
  pctx->ctx_RegEsi = ULONG_PTR(g[REG_RSI]);
  pctx->ctx_RegEax = ULONG_PTR(g[REG_RAX]);
  pctx->ctx_RegEbx = ULONG_PTR(g[REG_RBX]);
  pctx->ctx_RegEcx = ULONG_PTR(g[REG_RCX]);
  pctx->ctx_RegEdx = ULONG_PTR(g[REG_RDX]);
  pctx->ctx_RegEbp = ULONG_PTR(g[REG_RBP]);
  pctx->ctx_RegEip = ULONG_PTR(g[REG_RIP]);
  pctx->ctx_RegEsp = ULONG_PTR(g[REG_RSP]);
  pctx->ctx_EFlags = ULONG(g[REG_EFL]);
  // One 64-bit slot packs four 16-bit selectors, from the low end CS, GS, FS and SS. A value of
  // 0x002B000000000033 gives CS 0x33, SS 0x2B and zero for the other two.
  const unsigned long long ullSeg = static_cast<unsigned long long>(g[REG_CSGSFS]);
  pctx->ctx_SegCs = ULONG(ullSeg & 0xFFFF);
  pctx->ctx_SegGs = ULONG((ullSeg >> 16) & 0xFFFF);
  pctx->ctx_SegFs = ULONG((ullSeg >> 32) & 0xFFFF);
  pctx->ctx_SegSs = ULONG((ullSeg >> 48) & 0xFFFF);
  FloatFromFpstate(puc->uc_mcontext.fpregs, pctx);
}

// Segment registers and floating-point state are not written back, so a handler's changes to them
// have no effect on the resumed thread. R8 to R15 have no field in the record and keep their
// values from the frame.
void ContextToUcontext(const CONTEXTRECORD* pctx, ucontext_t* puc) {
  greg_t* g = puc->uc_mcontext.gregs;
  g[REG_RDI] = greg_t(pctx->ctx_RegEdi);
  g[REG_RSI] = greg_t(pctx->ctx_RegEsi);
  g[REG_RAX] = greg_t(pctx->ctx_RegEax);
  g[REG_RBX] = greg_t(pctx->ctx_RegEbx);
  g[REG_RCX] = greg_t(pctx->ctx_RegEcx);
  g[REG_RDX] = greg_t(pctx->ctx_RegEdx);
  g[REG_RBP] = greg_t(pctx->ctx_RegEbp);
  g[REG_RIP] = greg_t(pctx->ctx_RegEip);
  g[REG_RSP] = greg_t(pctx->ctx_RegEsp);
  // Only the flags a program may change: arithmetic, trap and direction.
  const greg_t kUser = 0x00000DD5;
  // If the frame holds 0x246 and the record 0x001, the frame keeps 0x202 and takes 0x001, giving
  // 0x203.
  g[REG_EFL] = (g[REG_EFL] & ~kUser) | (greg_t(pctx->ctx_EFlags) & kUser);
}

ULONG_PTR InstructionPointer(const ucontext_t* puc) {
  return ULONG_PTR(puc->uc_mcontext.gregs[REG_RIP]);
}

ULONG_PTR StackPointer(const ucontext_t* puc) { return ULONG_PTR(puc->uc_mcontext.gregs[REG_RSP]); }

#elif defined(__aarch64__)

// Only x0 to x5, x29 (the frame pointer), pc, sp and pstate find a place in the record. Segment
// and floating-point fields stay zero, which is why ContextFlags claims just control and integer.
void ContextFromUcontext(const ucontext_t* puc, PCONTEXTRECORD pctx) {
  std::memset(pctx, 0, sizeof *pctx);
  const mcontext_t& m = puc->uc_mcontext;
  pctx->ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  pctx->ctx_RegEax = m.regs[0];
  pctx->ctx_RegEbx = m.regs[1];
  pctx->ctx_RegEcx = m.regs[2];
  pctx->ctx_RegEdx = m.regs[3];
  pctx->ctx_RegEsi = m.regs[4];
  pctx->ctx_RegEdi = m.regs[5];
  pctx->ctx_RegEbp = m.regs[29];
  pctx->ctx_RegEip = m.pc;
  pctx->ctx_RegEsp = m.sp;
  pctx->ctx_EFlags = ULONG(m.pstate);
}

// The register mapping must mirror ContextFromUcontext, or a continued thread would resume with
// values swapped. Registers without a field, such as x30, keep what the frame holds.
void ContextToUcontext(const CONTEXTRECORD* pctx, ucontext_t* puc) {
  mcontext_t& m = puc->uc_mcontext;
  m.regs[0] = pctx->ctx_RegEax;
  m.regs[1] = pctx->ctx_RegEbx;
  m.regs[2] = pctx->ctx_RegEcx;
  m.regs[3] = pctx->ctx_RegEdx;
  m.regs[4] = pctx->ctx_RegEsi;
  m.regs[5] = pctx->ctx_RegEdi;
  m.regs[29] = pctx->ctx_RegEbp;
  m.pc = pctx->ctx_RegEip;
  m.sp = pctx->ctx_RegEsp;
}

ULONG_PTR InstructionPointer(const ucontext_t* puc) { return puc->uc_mcontext.pc; }
ULONG_PTR StackPointer(const ucontext_t* puc) { return puc->uc_mcontext.sp; }

#else

// On other processors handlers get a zeroed record, and a continued thread resumes with its frame
// unchanged.
void ContextFromUcontext(const ucontext_t*, PCONTEXTRECORD pctx) { std::memset(pctx, 0, sizeof *pctx); }
void ContextToUcontext(const CONTEXTRECORD*, ucontext_t*) {}
ULONG_PTR InstructionPointer(const ucontext_t*) { return 0; }
ULONG_PTR StackPointer(const ucontext_t*) { return 0; }

#endif

}  // namespace cp
