// Code generator of the script language.
#include "lua/compiler/lcode.h"

#include <cstdlib>

#include "lua/compiler/llex.h"
#include "lua/compiler/lparser.h"
#include "lua/core/lmem.h"
#include "lua/core/lobject.h"
#include "lua/core/lopcodes.h"
#include "lua/core/ltable.h"

namespace lua {

namespace {

// Both fields are NO_JUMP when nothing is pending, and a jump sits in one list at most, so unequal
// values mean that at least one list has jumps still to be patched.
inline bool hasjumps(const expdesc* e) { return e->t != e->f; }

// A jump list has no storage of its own: until a jump is patched, its offset field links to the
// next jump of the list. A jump at pc 10 followed by one at pc 4 holds 4 - 11 = -7, which is read
// back here as 11 - 7 = 4.
int luaK_getjump(FuncState* fs, int pc) {
    const int offset = GETARG_sBx(fs->f->code[pc]);
    if (offset == NO_JUMP)  // point to itself represents end of list
        return NO_JUMP;  // end of list
    return (pc + 1) + offset;  // turn offset into absolute position
}

// Writes either a list link or a final destination, since both use the same offset field. Offsets
// count from the instruction after the jump: from pc 10 to 20 the field gets 9. A distance the
// field can't hold ends compilation with a syntax error.
void luaK_fixjump(FuncState* fs, int pc, int dest) {
    Instruction* jmp = &fs->f->code[pc];
    const int offset = dest - (pc + 1);
    lua_assert(dest != NO_JUMP);
    if (std::abs(offset) > MAXARG_sBx) luaX_syntaxerror(fs->ls, "control structure too long");
    SETARG_sBx(*jmp, offset);
}

// Answers the position of the jump, not of the test; getjumpcontrol relies on the test lying
// directly before it.
int luaK_condjump(FuncState* fs, OpCode op, int A, int B, int C) {
    luaK_codeABC(fs, op, A, B, C);
    return luaK_jump(fs);
}

// The instruction that controls a jump: the test before it, if any.
Instruction* getjumpcontrol(FuncState* fs, int pc) {
    Instruction* pi = &fs->f->code[pc];
    // The pc check keeps a jump at position 0 from reading before the code array.
    if (pc >= 1 && testOpMode(GET_OPCODE(*(pi - 1)), OpModeT)) return pi - 1;
    return pi;
}

// Whether a list has a jump that does not produce a value (or produces the
// inverted value).
bool need_value(FuncState* fs, int list, int cond) {
    for (; list != NO_JUMP; list = luaK_getjump(fs, list)) {
        const Instruction i = *getjumpcontrol(fs, list);
        // Only an OP_TEST with the wanted C can copy the tested value as it jumps. Comparisons and
        // plain jumps leave no value behind, so luaK_exp2reg has to load a boolean for them.
        if (GET_OPCODE(i) != OP_TEST || GETARG_C(i) != cond) return true;
    }
    return false;  // not found
}

// With NO_REG the tested register becomes its own destination, so the test only decides the jump
// and moves no value elsewhere.
void patchtestreg(Instruction* i, int reg) {
    if (reg == NO_REG) reg = GETARG_B(*i);
    SETARG_A(*i, reg);
}

// Resolves every jump of a list to one of three places: value tests with C set go to ttarget,
// those with C clear to ftarget, and all other jumps to dtarget. The tests also get the register
// that receives their value, or NO_REG when the value isn't wanted.
void luaK_patchlistaux(FuncState* fs, int list, int ttarget, int treg, int ftarget, int freg, int dtarget) {
    while (list != NO_JUMP) {
        // The link must be read first, because luaK_fixjump overwrites it with the real
        // destination.
        const int next = luaK_getjump(fs, list);
        Instruction* i = getjumpcontrol(fs, list);
        if (GET_OPCODE(*i) != OP_TEST) {
            lua_assert(dtarget != NO_JUMP);
            luaK_fixjump(fs, list, dtarget);  // jump to default target
        } else if (GETARG_C(*i)) {
            lua_assert(ttarget != NO_JUMP);
            patchtestreg(i, treg);
            luaK_fixjump(fs, list, ttarget);
        } else {
            lua_assert(ftarget != NO_JUMP);
            patchtestreg(i, freg);
            luaK_fixjump(fs, list, ftarget);
        }
        list = next;
    }
}

// fs->jpc holds the jumps that wait for the next instruction. luaK_code calls this just before it
// stores one, while fs->pc is still that instruction's position.
void luaK_dischargejpc(FuncState* fs) {
    luaK_patchlistaux(fs, fs->jpc, fs->pc, NO_REG, fs->pc, NO_REG, fs->pc);
    fs->jpc = NO_JUMP;
}

// Temporaries are released strictly from the top, like a stack. Active locals (below nactvar) and
// constant operands (MAXSTACK and up) are ignored, so callers may pass any operand. With nactvar 3
// and freereg 6, freeing 5 lowers freereg to 5, while freeing 2 does nothing.
void freereg(FuncState* fs, int reg) {
    if (reg >= fs->nactvar && reg < MAXSTACK) {
        fs->freereg--;
        lua_assert(reg == fs->freereg);
    }
}

void freeexp(FuncState* fs, expdesc* e) {
    if (e->k == VNONRELOC) freereg(fs, e->info);
}

// Finds or adds constant `v' (looked up under `k') in the constant table.
int addk(FuncState* fs, const TObject* k, const TObject* v) {
    // fs->h maps each constant to its index in f->k, so a repeated constant reuses its slot.
    const TObject* idx = luaH_get(fs->h, k);
    if (ttisnumber(idx)) {
        lua_assert(luaO_rawequalObj(&fs->f->k[cast(int, nvalue(idx))], v));
        return cast(int, nvalue(idx));
    }
    // constant not found; create a new entry
    Proto* f = fs->f;
    if (fs->nk >= MAXARG_Bx) luaX_syntaxerror(fs->ls, "constant table overflow");
    int oldsize = f->sizek;
    luaM_growvector(fs->L, f->k, fs->nk, f->sizek, TObject, MAXARG_Bx, "constant table overflow");
    while (oldsize < f->sizek) setnilvalue(&f->k[oldsize++]);  // the collector may look at them
    setobj2n(&f->k[fs->nk], v);
    setnvalue(luaH_set(fs->L, fs->h, k), cast(lua_Number, fs->nk));
    return fs->nk++;
}

int nil_constant(FuncState* fs) {
    TObject k, v;
    setnilvalue(&v);
    sethvalue(&k, fs->h);  // cannot use nil as key; instead use table itself
    return addk(fs, &k, &v);
}

// The third operand makes OP_LOADBOOL skip the following instruction, which lets a "load false"
// step over the "load true" after it.
int code_label(FuncState* fs, int A, int b, int jump) {
    luaK_getlabel(fs);  // those instructions may be jump targets
    return luaK_codeABC(fs, OP_LOADBOOL, A, b, jump);
}

// Puts the value into reg, but not the outcome of pending jumps; luaK_exp2reg adds those. A VJMP
// expression comes back unchanged, as it has no value yet.
void discharge2reg(FuncState* fs, expdesc* e, int reg) {
    luaK_dischargevars(fs, e);
    switch (e->k) {
        case VNIL:
            luaK_nil(fs, reg, 1);
            break;
        case VFALSE:
        case VTRUE:
            luaK_codeABC(fs, OP_LOADBOOL, reg, e->k == VTRUE, 0);
            break;
        case VK:
            luaK_codeABx(fs, OP_LOADK, reg, e->info);
            break;
        // The instruction was emitted with a placeholder destination; filling in A now saves a
        // move.
        case VRELOCABLE: {
            Instruction* pc = &getcode(fs, e);
            SETARG_A(*pc, reg);
            break;
        }
        case VNONRELOC:
            if (reg != e->info) luaK_codeABC(fs, OP_MOVE, reg, e->info, 0);
            break;
        default:
            lua_assert(e->k == VVOID || e->k == VJMP);
            return;  // nothing to do...
    }
    e->info = reg;
    e->k = VNONRELOC;
}

void discharge2anyreg(FuncState* fs, expdesc* e) {
    if (e->k != VNONRELOC) {
        luaK_reserveregs(fs, 1);
        discharge2reg(fs, e, fs->freereg - 1);
    }
}

// Gathers every way the expression can end into one register. For `a < b` with the comparison at
// pc 10 and its jump at 11, "load false" goes to 12 and "load true" to 13. The jump is patched to
// 13, a false comparison falls through to 12, and both continue at 14.
void luaK_exp2reg(FuncState* fs, expdesc* e, int reg) {
    discharge2reg(fs, e, reg);
    if (e->k == VJMP) luaK_concat(fs, &e->t, e->info);  // put this jump in `t' list
    if (hasjumps(e)) {
        int p_f = NO_JUMP;  // position of an eventual LOAD false
        int p_t = NO_JUMP;  // position of an eventual LOAD true
        if (need_value(fs, e->t, 1) || need_value(fs, e->f, 0)) {
            int fj = NO_JUMP;  // first jump (over LOAD ops.)
            // An expression that already has its value in reg must jump over the two loads, or
            // they would overwrite it. A VJMP falls into "load false" on purpose.
            if (e->k != VJMP) fj = luaK_jump(fs);
            p_f = code_label(fs, reg, 0, 1);
            p_t = code_label(fs, reg, 1, 0);
            luaK_patchtohere(fs, fj);
        }
        const int final = luaK_getlabel(fs);  // position after whole expression
        // Tests that carry the value store it in reg and go straight to the end; jumps without a
        // value go to the matching load.
        luaK_patchlistaux(fs, e->f, p_f, NO_REG, final, reg, p_f);
        luaK_patchlistaux(fs, e->t, final, reg, p_t, NO_REG, p_t);
    }
    e->f = e->t = NO_JUMP;
    e->info = reg;
    e->k = VNONRELOC;
}

// A comparison keeps its expected outcome in A, so flipping A reverses the jump. In OP_TEST that
// field is a register, hence the assertion.
void invertjump(FuncState* fs, expdesc* e) {
    Instruction* pc = getjumpcontrol(fs, e->info);
    lua_assert(testOpMode(GET_OPCODE(*pc), OpModeT) && GET_OPCODE(*pc) != OP_TEST);
    SETARG_A(*pc, !(GETARG_A(*pc)));
}

// Emits a jump taken when the truth of e equals cond, and answers its position.
int jumponcond(FuncState* fs, expdesc* e, int cond) {
    if (e->k == VRELOCABLE) {
        const Instruction ie = getcode(fs, e);
        if (GET_OPCODE(ie) == OP_NOT) {
            // For `not x` the test is made on x itself with the condition reversed. Stepping pc
            // back works because the OP_NOT is the last instruction emitted.
            fs->pc--;  // remove previous OP_NOT
            return luaK_condjump(fs, OP_TEST, NO_REG, GETARG_B(ie), !cond);
        }
        // else go through
    }
    discharge2anyreg(fs, e);
    freeexp(fs, e);
    return luaK_condjump(fs, OP_TEST, NO_REG, e->info, cond);
}

void codenot(FuncState* fs, expdesc* e) {
    luaK_dischargevars(fs, e);
    switch (e->k) {
        case VNIL:
        case VFALSE:
            e->k = VTRUE;
            break;
        // Number and string constants are true in this language, 0 and the empty string included.
        case VK:
        case VTRUE:
            e->k = VFALSE;
            break;
        case VJMP:
            invertjump(fs, e);
            break;
        case VRELOCABLE:
        case VNONRELOC:
            discharge2anyreg(fs, e);
            freeexp(fs, e);
            e->info = luaK_codeABC(fs, OP_NOT, 0, e->info, 0);
            e->k = VRELOCABLE;
            break;
        default:
            lua_assert(0);  // cannot happen
            break;
    }
    // interchange true and false lists
    const int temp = e->f;
    // Jumps that left because the operand was true now leave with a false result, and the reverse.
    // The tests in them keep their old C, so need_value finds a mismatch and real booleans are
    // loaded instead of the operand's value.
    e->f = e->t;
    e->t = temp;
}

// Arithmetic yields an instruction whose destination is still open; a comparison yields a jump
// taken when it holds.
void codebinop(FuncState* fs, expdesc* res, BinOpr op, int o1, int o2) {
    if (op <= OPR_POW) {  // arithmetic or bitwise operator
        const OpCode opc = cast(OpCode, (op - OPR_ADD) + OP_ADD);  // same order as the opcodes
        res->info = luaK_codeABC(fs, opc, 0, o1, o2);
        res->k = VRELOCABLE;
    } else {  // test operator
        // Indexed by op - OPR_NE, so the entries must follow the operators' order. `a ~= b`
        // becomes OP_EQ with condition 0, and `a > b` becomes OP_LT with b and a exchanged.
        static const OpCode ops[] = {OP_EQ, OP_EQ, OP_LT, OP_LE, OP_LT, OP_LE};
        int cond = 1;
        if (op >= OPR_GT) {  // `>' or `>=': exchange the operands and test `<' or `<='
            const int temp = o1;
            o1 = o2;
            o2 = temp;
        } else if (op == OPR_NE) {
            cond = 0;
        }
        res->info = luaK_condjump(fs, ops[op - OPR_NE], cond, o1, o2);
        res->k = VJMP;
    }
}

// codebinop finds the opcode by subtraction, so an operator added to only one of the two enums
// would select a wrong instruction.
static_assert(OP_ADD + (OPR_POW - OPR_ADD) == OP_POW && OP_ADD + (OPR_BAND - OPR_ADD) == OP_BAND &&
                  OP_ADD + (OPR_SHR - OPR_ADD) == OP_SHR,
              "binary operators and their opcodes share one order");

}  // namespace

// Sets n registers to nil, widening a preceding OP_LOADNIL if the ranges overlap or touch. After a
// load of registers 2 to 4, a request for 2 registers from 5 changes its end to 6 and emits
// nothing.
void luaK_nil(FuncState* fs, int from, int n) {
    // A jump landing here would bypass the previous instruction, and with it the registers merged
    // into it.
    if (fs->pc > fs->lasttarget) {  // no jumps to current position?
        Instruction* previous = &fs->f->code[fs->pc - 1];
        if (GET_OPCODE(*previous) == OP_LOADNIL) {
            const int pfrom = GETARG_A(*previous);
            const int pto = GETARG_B(*previous);
            if (pfrom <= from && from <= pto + 1) {  // can connect both?
                if (from + n - 1 > pto) SETARG_B(*previous, from + n - 1);
                return;
            }
        }
    }
    luaK_codeABC(fs, OP_LOADNIL, from, from + n - 1, 0);  // else no optimization
}

// Jumps waiting for this position would only land on the new jump, so they join its list and later
// go directly to its destination. fs->jpc is cleared first, or luaK_code would patch them to the
// jump itself.
int luaK_jump(FuncState* fs) {
    const int jpc = fs->jpc;  // save list of jumps to here
    fs->jpc = NO_JUMP;
    int j = luaK_codeAsBx(fs, OP_JMP, 0, NO_JUMP);
    luaK_concat(fs, &j, jpc);  // keep them on hold
    return j;
}

// Recording the position keeps luaK_nil from merging across it.
int luaK_getlabel(FuncState* fs) {
    fs->lasttarget = fs->pc;
    return fs->pc;
}

// A target is either behind the current position, and patched at once, or the current position
// itself, and left to the next instruction.
void luaK_patchlist(FuncState* fs, int list, int target) {
    if (target == fs->pc) {
        luaK_patchtohere(fs, list);
    } else {
        lua_assert(target < fs->pc);
        luaK_patchlistaux(fs, list, target, NO_REG, target, NO_REG, target);
    }
}

// Writes no destination yet: the list waits in fs->jpc until luaK_code emits the next instruction,
// so luaK_jump can still redirect it.
void luaK_patchtohere(FuncState* fs, int list) {
    luaK_getlabel(fs);
    luaK_concat(fs, &fs->jpc, list);
}

// Appends l2 at the tail of *l1; the head changes only when *l1 was empty. The lists must not
// share jumps, or the chain would loop.
void luaK_concat(FuncState* fs, int* l1, int l2) {
    if (l2 == NO_JUMP) return;
    if (*l1 == NO_JUMP) {
        *l1 = l2;
    } else {
        int list = *l1;
        int next;
        while ((next = luaK_getjump(fs, list)) != NO_JUMP)  // find last element
            list = next;
        luaK_fixjump(fs, list, l2);
    }
}

// Records the highest register count the function needs without reserving anything. Registers stay
// below MAXSTACK because operands from there on denote constants.
void luaK_checkstack(FuncState* fs, int n) {
    const int newstack = fs->freereg + n;
    if (newstack > fs->f->maxstacksize) {
        if (newstack >= MAXSTACK) luaX_syntaxerror(fs->ls, "function or expression too complex");
        fs->f->maxstacksize = cast(lu_byte, newstack);
    }
}

void luaK_reserveregs(FuncState* fs, int n) {
    luaK_checkstack(fs, n);
    fs->freereg += n;
}

int luaK_stringK(FuncState* fs, TString* s) {
    TObject o;
    setsvalue(&o, s);
    return addk(fs, &o, &o);
}

int luaK_wstringK(FuncState* fs, TString* s) {
    TObject o;
    setwsvalue(&o, s);
    return addk(fs, &o, &o);
}

int luaK_numberK(FuncState* fs, lua_Number r) {
    TObject o;
    setnvalue(&o, r);
    return addk(fs, &o, &o);
}

// The instruction stores the count plus one, so 1 result is written as 2 and an open count of -1
// as 0. With exactly one result the value ends up in the call's own base register, and the
// expression becomes an ordinary register value.
void luaK_setcallreturns(FuncState* fs, expdesc* e, int nresults) {
    if (e->k == VCALL) {  // expression is an open function call?
        SETARG_C(getcode(fs, e), nresults + 1);
        if (nresults == 1) {  // `regular' expression?
            e->k = VNONRELOC;
            e->info = GETARG_A(getcode(fs, e));
        }
    }
}

// Turns a variable, table access or call into a value: either one in a register or an instruction
// whose destination is still to be chosen. Pending jumps aren't touched.
void luaK_dischargevars(FuncState* fs, expdesc* e) {
    switch (e->k) {
        case VLOCAL:
            e->k = VNONRELOC;
            break;
        case VUPVAL:
            e->info = luaK_codeABC(fs, OP_GETUPVAL, 0, e->info, 0);
            e->k = VRELOCABLE;
            break;
        case VGLOBAL:
            e->info = luaK_codeABx(fs, OP_GETGLOBAL, 0, e->info);
            e->k = VRELOCABLE;
            break;
        case VINDEXED:
            // The key is released before the table because freereg accepts only the topmost
            // temporary, and the key was placed later.
            freereg(fs, e->aux);
            freereg(fs, e->info);
            e->info = luaK_codeABC(fs, OP_GETTABLE, 0, e->info, e->aux);
            e->k = VRELOCABLE;
            break;
        case VCALL:
            luaK_setcallreturns(fs, e, 1);
            break;
        default:
            break;  // there is one value available (somewhere)
    }
}

void luaK_exp2nextreg(FuncState* fs, expdesc* e) {
    luaK_dischargevars(fs, e);
    // Releasing first lets a temporary on top keep its place: with the value in 5 and freereg 6,
    // register 5 is freed, reserved again and needs no move.
    freeexp(fs, e);
    luaK_reserveregs(fs, 1);
    luaK_exp2reg(fs, e, fs->freereg - 1);
}

int luaK_exp2anyreg(FuncState* fs, expdesc* e) {
    luaK_dischargevars(fs, e);
    if (e->k == VNONRELOC) {
        if (!hasjumps(e)) return e->info;  // exp is already in a register
        // Pending jumps would write their values into the register. That is fine for a temporary
        // but would change a local variable, so a local is copied to a new register below.
        if (e->info >= fs->nactvar) {  // reg. is not a local?
            luaK_exp2reg(fs, e, e->info);  // put value on it
            return e->info;
        }
    }
    luaK_exp2nextreg(fs, e);  // default
    return e->info;
}

// With pending jumps the value depends on the path taken, so only a register can hold it;
// otherwise a constant may stay a constant.
void luaK_exp2val(FuncState* fs, expdesc* e) {
    if (hasjumps(e))
        luaK_exp2anyreg(fs, e);
    else
        luaK_dischargevars(fs, e);
}

// Answers an operand that is either a register (below MAXSTACK) or a constant (its index plus
// MAXSTACK). Constant 3 becomes MAXSTACK + 3; one too large for the C field is loaded into a
// register.
int luaK_exp2RK(FuncState* fs, expdesc* e) {
    luaK_exp2val(fs, e);
    switch (e->k) {
        case VNIL:
            if (fs->nk + MAXSTACK <= MAXARG_C) {  // constant fits in argC?
                e->info = nil_constant(fs);
                e->k = VK;
                return e->info + MAXSTACK;
            }
            break;
        case VK:
            if (e->info + MAXSTACK <= MAXARG_C)  // constant fits in argC?
                return e->info + MAXSTACK;
            break;
        default:
            break;
    }
    // not a constant in the right range: put it in a register
    return luaK_exp2anyreg(fs, e);
}

// Releases the registers of exp but not the table and key of an indexed variable, which remain the
// caller's.
void luaK_storevar(FuncState* fs, expdesc* var, expdesc* exp) {
    switch (var->k) {
        case VLOCAL:
            freeexp(fs, exp);
            // The value is built directly in the local's register, so an open instruction needs no
            // extra move.
            luaK_exp2reg(fs, exp, var->info);
            return;
        case VUPVAL: {
            const int e = luaK_exp2anyreg(fs, exp);
            luaK_codeABC(fs, OP_SETUPVAL, e, var->info, 0);
            break;
        }
        case VGLOBAL: {
            const int e = luaK_exp2anyreg(fs, exp);
            luaK_codeABx(fs, OP_SETGLOBAL, e, var->info);
            break;
        }
        case VINDEXED: {
            const int e = luaK_exp2RK(fs, exp);
            luaK_codeABC(fs, OP_SETTABLE, var->info, var->aux, e);
            break;
        }
        default:
            lua_assert(0);  // invalid var kind to store
            break;
    }
    freeexp(fs, exp);
}

// Prepares a method call: OP_SELF puts the function in func and the object in func + 1, which is
// why two adjacent registers are reserved. The object's old temporary is released first so that it
// can be reused.
void luaK_self(FuncState* fs, expdesc* e, expdesc* key) {
    luaK_exp2anyreg(fs, e);
    freeexp(fs, e);
    const int func = fs->freereg;
    luaK_reserveregs(fs, 2);
    luaK_codeABC(fs, OP_SELF, func, e->info, luaK_exp2RK(fs, key));
    freeexp(fs, key);
    e->info = func;
    e->k = VNONRELOC;
}

// Code emitted next runs when e is true; the jump for the false case joins e->f to be patched
// later.
void luaK_goiftrue(FuncState* fs, expdesc* e) {
    int pc;  // pc of last jump
    luaK_dischargevars(fs, e);
    switch (e->k) {
        case VK:
        case VTRUE:
            pc = NO_JUMP;  // always true; do nothing
            break;
        case VFALSE:
            pc = luaK_jump(fs);  // always jump
            break;
        case VJMP:
            // A comparison's jump is taken when it holds, but here it must be taken when it fails.
            invertjump(fs, e);
            pc = e->info;
            break;
        default:
            pc = jumponcond(fs, e, 0);
            break;
    }
    luaK_concat(fs, &e->f, pc);  // insert last jump in `f' list
}

void luaK_goiffalse(FuncState* fs, expdesc* e) {
    int pc;  // pc of last jump
    luaK_dischargevars(fs, e);
    switch (e->k) {
        case VNIL:
        case VFALSE:
            pc = NO_JUMP;  // always false; do nothing
            break;
        case VTRUE:
            pc = luaK_jump(fs);  // always jump
            break;
        case VJMP:
            // The jump already leaves on true, so no inversion is needed.
            pc = e->info;
            break;
        default:
            pc = jumponcond(fs, e, 1);
            break;
    }
    luaK_concat(fs, &e->t, pc);  // insert last jump in `t' list
}

// Emits no table access yet, so the same expression can still become a read (luaK_dischargevars)
// or a write (luaK_storevar). t->info must already be the table's register.
void luaK_indexed(FuncState* fs, expdesc* t, expdesc* k) {
    t->aux = luaK_exp2RK(fs, k);
    t->k = VINDEXED;
}

void luaK_prefix(FuncState* fs, UnOpr op, expdesc* e) {
    if (op == OPR_MINUS) {
        luaK_exp2val(fs, e);
        if (e->k == VK && ttisnumber(&fs->f->k[e->info])) {
            e->info = luaK_numberK(fs, -nvalue(&fs->f->k[e->info]));  // the only folded operation
        } else {
            luaK_exp2anyreg(fs, e);
            freeexp(fs, e);
            e->info = luaK_codeABC(fs, OP_UNM, 0, e->info, 0);
            e->k = VRELOCABLE;
        }
    } else {  // op == NOT
        codenot(fs, e);
    }
}

// Runs after the left operand is read and before any code of the right one. For `and` and `or`
// this places the short-circuit jump; the list that continues into the right operand is closed
// here, as luaK_posfix asserts.
void luaK_infix(FuncState* fs, BinOpr op, expdesc* v) {
    switch (op) {
        case OPR_AND:
            luaK_goiftrue(fs, v);
            luaK_patchtohere(fs, v->t);
            v->t = NO_JUMP;
            break;
        case OPR_OR:
            luaK_goiffalse(fs, v);
            luaK_patchtohere(fs, v->f);
            v->f = NO_JUMP;
            break;
        case OPR_CONCAT:
            luaK_exp2nextreg(fs, v);  // operand must be on the `stack'
            break;
        default:
            // Fixing the left operand now keeps its code before the right operand's and its
            // register below.
            luaK_exp2RK(fs, v);
            break;
    }
}

void luaK_posfix(FuncState* fs, BinOpr op, expdesc* e1, expdesc* e2) {
    switch (op) {
        case OPR_AND:
            lua_assert(e1->t == NO_JUMP);  // list must be closed
            luaK_dischargevars(fs, e2);
            // The left operand's false exits join those of the right one, and the whole expression
            // takes over the right operand's value.
            luaK_concat(fs, &e1->f, e2->f);
            e1->k = e2->k;
            e1->info = e2->info;
            e1->aux = e2->aux;
            e1->t = e2->t;
            break;
        case OPR_OR:
            lua_assert(e1->f == NO_JUMP);  // list must be closed
            luaK_dischargevars(fs, e2);
            luaK_concat(fs, &e1->t, e2->t);
            e1->k = e2->k;
            e1->info = e2->info;
            e1->aux = e2->aux;
            e1->f = e2->f;
            break;
        case OPR_CONCAT:
            luaK_exp2val(fs, e2);
            // Chains collapse into one instruction. For `a .. b .. c` in registers 0, 1 and 2, the
            // inner part covers 1 to 2; lowering its B to 0 makes it join all three.
            if (e2->k == VRELOCABLE && GET_OPCODE(getcode(fs, e2)) == OP_CONCAT) {
                lua_assert(e1->info == GETARG_B(getcode(fs, e2)) - 1);
                freeexp(fs, e1);
                SETARG_B(getcode(fs, e2), e1->info);
                e1->k = e2->k;
                e1->info = e2->info;
            } else {
                luaK_exp2nextreg(fs, e2);
                freeexp(fs, e2);
                freeexp(fs, e1);
                e1->info = luaK_codeABC(fs, OP_CONCAT, 0, e1->info, e2->info);
                e1->k = VRELOCABLE;
            }
            break;
        default: {
            // luaK_infix already converted e1, so this only fetches its operand again and emits no
            // code.
            const int o1 = luaK_exp2RK(fs, e1);
            const int o2 = luaK_exp2RK(fs, e2);
            // The right operand lies above the left one, so it has to be released first.
            freeexp(fs, e2);
            freeexp(fs, e1);
            codebinop(fs, e1, op, o1, o2);
            break;
        }
    }
}

// Replaces the line of the last emitted instruction, so at least one must exist.
void luaK_fixline(FuncState* fs, int line) { fs->f->lineinfo[fs->pc - 1] = line; }

int luaK_code(FuncState* fs, Instruction i, int line) {
    Proto* f = fs->f;
    // This must come before the instruction is stored: waiting jumps are patched to the current
    // fs->pc, the slot about to be filled.
    luaK_dischargejpc(fs);  // `pc' will change
    if (fs->pc >= MAX_INT) luaX_syntaxerror(fs->ls, "code size overflow");
    // put new instruction in code array
    luaM_growvector(fs->L, f->code, fs->pc, f->sizecode, Instruction, MAX_INT, "code size overflow");
    f->code[fs->pc] = i;
    // save corresponding line information
    luaM_growvector(fs->L, f->lineinfo, fs->pc, f->sizelineinfo, int, MAX_INT, "code size overflow");
    f->lineinfo[fs->pc] = line;
    return fs->pc++;
}

int luaK_codeABC(FuncState* fs, OpCode o, int a, int b, int c) {
    lua_assert(getOpMode(o) == iABC);
    return luaK_code(fs, CREATE_ABC(o, a, b, c), fs->ls->lastline);
}

int luaK_codeABx(FuncState* fs, OpCode o, int a, unsigned int bc) {
    lua_assert(getOpMode(o) == iABx || getOpMode(o) == iAsBx);
    return luaK_code(fs, CREATE_ABx(o, a, bc), fs->ls->lastline);
}

}  // namespace lua
