/* A TCG plugin for qemu-user: counts the guest instructions executed and
 * notes the count each time the guest runs the marker instruction (HINT
 * #0x7f, a no-op on every ARM core), so that the benchmark can count the
 * instructions of a loop between two markers, as it does under callgrind
 * between two client requests. The counts are written, one a line, to the
 * file named by the plugin's argument out=PATH when the guest exits. */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <qemu-plugin.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

#define MARKER 0xd5032fffu /* hint #0x7f */

static uint64_t executed;
static uint64_t* marks;
static size_t n_marks, cap_marks;
static char* out_path;

static void on_marker(unsigned int vcpu, void* data) {
    (void)vcpu, (void)data;
    if (n_marks == cap_marks) {
        cap_marks = cap_marks ? 2 * cap_marks : 1024;
        marks = realloc(marks, cap_marks * sizeof *marks);
        if (!marks) abort();
    }
    marks[n_marks++] = executed;
}

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    /* The whole block is counted on entry; a block left early (a fault)
     * counts its rest too, the same in a loop of n calls as of 2n. */
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed, n);
    for (size_t i = 0; i < n; ++i) {
        struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, i);
        uint32_t word;
        if (qemu_plugin_insn_size(insn) != sizeof word) continue;
        memcpy(&word, qemu_plugin_insn_data(insn), sizeof word);
        if (word == MARKER) qemu_plugin_register_vcpu_insn_exec_cb(insn, on_marker, QEMU_PLUGIN_CB_NO_REGS, NULL);
    }
}

static void on_exit_(qemu_plugin_id_t id, void* data) {
    (void)id, (void)data;
    if (!out_path) return;
    FILE* f = fopen(out_path, "w");
    if (!f) return;
    for (size_t i = 0; i < n_marks; ++i) fprintf(f, "%" PRIu64 "\n", marks[i]);
    fprintf(f, "total %" PRIu64 "\n", executed);
    fclose(f);
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv) {
    (void)info;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "out=", 4) == 0) out_path = strdup(argv[i] + 4);
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, on_exit_, NULL);
    return 0;
}
