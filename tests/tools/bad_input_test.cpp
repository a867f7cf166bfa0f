// What qorhost and qorc answer to bad input: each row is a command, one line that its output must hold and the exit
// code. Every command runs under a limit of address space (what `ulimit -v` sets) and of time, so that an input that
// crashes a tool, hangs it or makes it grow without bound fails its row instead of the machine.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "common/dxbc/tokens.h"
#include "common/input_file.h"
#include "common/types.h"
#include "tests/support/dxbc_builder.h"
#include "tests/support/test_files.h"

namespace qor::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;
using namespace std::chrono_literals;

constexpr rlim_t kAddressSpaceLimit = rlim_t{1} << 30;
constexpr bool kSanitized = QOR_SANITIZED;
// The sanitizers reserve far more address space than the limit, and run several times slower.
constexpr auto kTimeLimit = kSanitized ? 150s : 30s;

constexpr int kFailed = 1;  // a job failed, or a file was refused
constexpr int kUsage = 2;   // the command line is wrong

struct BadInput {
  std::string_view name;
  // "qorhost ARGUMENTS" or "qorc ARGUMENTS", split at spaces; "" is an empty argument. It runs in the work folder:
  // the files of tests/tools/bad_inputs, `jobs/` for tests/jobs, the files of kMadeInputs and `pipe`, a named pipe.
  std::string_view command;
  // A whole line of what the tool writes, on either stream.
  std::string_view error;
  int exitCode;
};

// clang-format off
constexpr BadInput kBadInputs[] = {
  {"missing_job", "qorhost run absent.json jobs/add_one.json", "FAIL absent.json: cannot read absent.json", kFailed},
  {"unknown_chip", "qorhost run --chip 999:1 jobs/add_one.json",
   "qorhost: --chip: 999:1 not in {110:0,120:20,125:1,130:20,135:1}", kUsage},
  {"unknown_queue", "qorhost run --queue copy jobs/add_one.json", "qorhost: --queue: copy not in {direct,compute}",
   kUsage},
  {"unknown_flag", "qorhost run --bogus jobs/add_one.json", "qorhost: The following argument was not expected: --bogus",
   kUsage},
  {"no_job", "qorhost run", "qorhost: jobs is required", kUsage},
  {"unknown_command", "qorhost list jobs/add_one.json", "qorhost: no subcommand is called \"list\": run, layered, chips",
   kUsage},
  {"option_before_command", "qorhost --bogus", "qorhost: --bogus is no option of qorhost: a subcommand comes first: run, layered, chips", kUsage},
  {"setting_without_value", "qorhost run --set NAME jobs/add_one.json",
   "qorhost: --set: expected NAME=VALUE", kUsage},
  // A job checks what it says: a misspelt key, two lists of data in one object, a key given twice or a dispatch that
  // expects nothing is refused.
  {"unknown_job_key", "qorhost run unknown_key.json", "FAIL unknown_key.json: unknown key \"expected\" in the job",
   kFailed},
  {"two_data_kinds", "qorhost run two_data_kinds.json",
   "FAIL two_data_kinds.json: expect/u0 has data of two kinds, \"u32\" and \"f32\": it takes one", kFailed},
  {"repeated_job_key", "qorhost run repeated_key.json",
   "FAIL repeated_key.json: key \"expect\" is given twice in the job", kFailed},
  {"no_expectation", "qorhost run no_expect.json", "FAIL no_expect.json: a dispatch or a draw needs an expect", kFailed},
  // A setting that the driver does not read, or a value that it would misread, is refused by name.
  {"unknown_setting", "qorhost run --set Foo=1 jobs/add_one.json", "qorhost: --set: no setting is called \"Foo\"",
   kUsage},
  {"setting_without_name", "qorhost run --set =1 jobs/add_one.json",
   "qorhost: --set: a setting needs a name before its \"=\"", kUsage},
  {"level_not_a_number", "qorhost run --set CompilerLevel=abc jobs/add_one.json",
   "qorhost: --set: CompilerLevel takes 0 or 2, not \"abc\"", kUsage},
  {"level_out_of_range", "qorhost run --set CompilerLevel=7 jobs/add_one.json",
   "qorhost: --set: CompilerLevel takes 0 or 2, not \"7\"", kUsage},
  {"unknown_compiler_option", "qorhost run --set CompilerDisable=Nope jobs/add_one.json",
   "qorhost: --set: CompilerDisable: no compiler option is called \"Nope\"", kUsage},
  {"second_unknown_compiler_option", "qorhost run --set CompilerDisable=SimplifyCfg,NoSuchPass jobs/add_one.json",
   "qorhost: --set: CompilerDisable: no compiler option is called \"NoSuchPass\"", kUsage},
  {"no_vector_registers", "qorhost run --set CompilerVectorRegisters=0 jobs/add_one.json",
   "qorhost: --set: CompilerVectorRegisters takes a whole number from 1 to 256, not \"0\"", kUsage},
  {"truth_out_of_range", "qorhost run --set CompilerLogPasses=2 jobs/add_one.json",
   "qorhost: --set: CompilerLogPasses takes 0 or 1, not \"2\"", kUsage},
  {"hashed_setting_not_a_number", "qorhost run --set 5f330a6d4539b8af17db13ba94702d83e6c9fd4e=two jobs/add_one.json",
   "qorhost: --set: 5f330a6d4539b8af17db13ba94702d83e6c9fd4e takes a whole number from 0 to 4294967295, not \"two\"",
   kUsage},
  {"real_setting_not_a_number", "qorhost run --set Tessellation=many jobs/add_one.json",
   "qorhost: --set: Tessellation takes a number, not \"many\"", kUsage},
  {"second_setting_in_a_value", "qorhost run --set CompilerLevel=0;Foo=1 jobs/add_one.json",
   "qorhost: --set: \"CompilerLevel=0;Foo=1\" holds a \";\"", kUsage},
  {"layered_unknown_setting", "qorhost layered --set Foo=1 SetPrimitiveTopology",
   "qorhost: --set: no setting is called \"Foo\"", kUsage},
  {"layered_road_queue", "qorhost run --road layered --queue compute jobs/add_one.json",
   "qorhost: --queue: the layered road does not take it", kUsage},
  {"layered_road_stats", "qorhost run --road layered --stats jobs/add_one.json",
   "qorhost: --stats: the layered road does not take it", kUsage},
  // qorc's options take what their settings take, and only with the generations that use them.
  {"qorc_no_vector_registers", "qorc --vgprs 0 jobs/add_one.cs.dxbc", "qorc: --vgprs: Value 0 not in range 1 to 256",
   kUsage},
  {"qorc_too_many_vector_registers", "qorc --vgprs 99999 jobs/add_one.cs.dxbc",
   "qorc: --vgprs: Value 99999 not in range 1 to 256", kUsage},
  {"qorc_too_many_scalar_registers", "qorc --sgprs 103 jobs/add_one.cs.dxbc",
   "qorc: --sgprs: Value 103 not in range 1 to 102", kUsage},
  {"qorc_lds_past_its_size", "qorc --lds-spill-dwords 16385 jobs/add_one.cs.dxbc",
   "qorc: --lds-spill-dwords: Value 16385 not in range 0 to 16384", kUsage},
  {"qorc_inline_depth_0", "qorc --inline-depth 0 jobs/add_one.cs.dxbc",
   "qorc: --inline-depth: Value 0 not in range 1 to 32", kUsage},
  {"qorc_repeat_0", "qorc --repeat 0 jobs/add_one.cs.dxbc", "qorc: --repeat: Value 0 not in range 1 to 10000", kUsage},
  {"qorc_level_1", "qorc --level 1 jobs/add_one.cs.dxbc", "qorc: --level: 1 not in {0,2}", kUsage},
  {"qorc_state_alone", "qorc --state 1=2 jobs/add_one.cs.dxbc", "qorc: --state requires --earlier-generation", kUsage},
  {"qorc_wave_size_alone", "qorc --wave-size 32 jobs/add_one.cs.dxbc",
   "qorc: --wave-size requires --earlier-generation", kUsage},
  {"qorc_state_not_a_word", "qorc --earlier-generation 3 --state 1 jobs/add_one.cs.dxbc",
   "qorc: --state: 1 is not WORD=VALUE", kUsage},
  {"qorc_state_word_past_the_block", "qorc --earlier-generation 3 --state 5000=1 jobs/add_one.cs.dxbc",
   "qorc: --state: the block has words 0 to 2698, not 5000", kUsage},
  {"qorc_state_value_past_32_bits", "qorc --earlier-generation 3 --state 1=0x100000000 jobs/add_one.cs.dxbc",
   "qorc: --state: 1=0x100000000 has a value past 32 bits", kUsage},
  {"qorc_negative_state_value", "qorc --earlier-generation 3 --state 1=-1 jobs/add_one.cs.dxbc",
   "qorc: --state: 1=-1 is not WORD=VALUE", kUsage},
  {"qorc_earlier_limit", "qorc --earlier-generation 3 --vgprs 8 jobs/add_one.cs.dxbc",
   "qorc: --earlier-generation excludes --vgprs", kUsage},
  {"qorc_earlier_code", "qorc --earlier-generation 3 --dump code jobs/add_one.cs.dxbc",
   "qorc: --dump: code is printed for generations 13 to 16 alone", kUsage},
  {"qorc_unknown_option", "qorc --disable Nope jobs/add_one.cs.dxbc",
   "qorc: --disable: no compiler option is called \"Nope\"", kUsage},
  // A long value is cut in the message that names it, as qorhost cuts it.
  {"qorc_long_option_name", "qorc --disable nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
   "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn jobs/add_one.cs.dxbc",
   "qorc: --disable: no compiler option is called \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn... "
   "(100 characters)\"", kUsage},
  {"qorc_unknown_option_before_il", "qorc --dump il --enable Nope jobs/add_one.cs.dxbc",
   "qorc: --enable: no compiler option is called \"Nope\"", kUsage},
  // Not bad input: the name after the first of --enable is a second name, not a file.
  {"qorc_second_option_name", "qorc --enable Peephole Schedule jobs/add_one.cs.dxbc", "1 passed, 0 failed", 0},
  {"qorc_missing_file", "qorc absent.dxbc", "REFUSED absent.dxbc: cannot open the file", kFailed},
  {"qorc_unknown_generation", "qorc --generation 12 jobs/add_one.cs.dxbc",
   "qorc: --generation: Value 12 not in range 13 to 16", kUsage},
  // Each kind of damage to a container has its own answer, saying where it lies.
  {"qorc_empty_file", "qorc empty.dxbc", "REFUSED empty.dxbc: not a DXBC container: it is empty", kFailed},
  {"qorc_truncated_container", "qorc truncated.cs.dxbc",
   "REFUSED truncated.cs.dxbc: not a DXBC container: it says it has 288 bytes, but there are 144", kFailed},
  {"qorc_bad_magic", "qorc bad_magic.dxbc",
   "REFUSED bad_magic.dxbc: not a DXBC container: it does not begin with \"DXBC\"", kFailed},
  {"qorc_cut_header", "qorc cut_header.dxbc",
   "REFUSED cut_header.dxbc: not a DXBC container: its header is cut short at 20 bytes", kFailed},
  {"qorc_size_past_end", "qorc size_past_end.dxbc",
   "REFUSED size_past_end.dxbc: not a DXBC container: it says it has 1000 bytes, but there are 288", kFailed},
  {"qorc_too_many_chunks", "qorc too_many_chunks.dxbc",
   "REFUSED too_many_chunks.dxbc: not a DXBC container: it says it has 1000 chunks, more than 64", kFailed},
  {"qorc_chunk_offset_past_end", "qorc chunk_offset_past_end.dxbc",
   "REFUSED chunk_offset_past_end.dxbc: not a DXBC container: chunk 2 is at offset 4000, past the end of the container",
   kFailed},
  {"qorc_unaligned_chunk", "qorc unaligned_chunk.dxbc",
   "REFUSED unaligned_chunk.dxbc: not a DXBC container: chunk 2 is at offset 78, which is not a multiple of 4",
   kFailed},
  {"qorc_chunk_past_end", "qorc chunk_past_end.dxbc",
   "REFUSED chunk_past_end.dxbc: not a DXBC container: chunk 2 (SHEX) of 4000 bytes runs past the end of the container",
   kFailed},
  {"qorc_program_past_chunk", "qorc program_past_chunk.dxbc",
   "REFUSED program_past_chunk.dxbc: not a DXBC container: chunk 2 (SHEX): the program says it has 500 tokens, but the "
   "chunk holds 51", kFailed},
  {"qorc_no_program", "qorc no_program.dxbc",
   "REFUSED no_program.dxbc: not a DXBC container: it has no program chunk (SHDR or SHEX)", kFailed},
  {"qorc_unknown_opcode", "qorc unknown_opcode.cs.dxbc",
   "REFUSED unknown_opcode.cs.dxbc: instruction 3 (at token 17) has the unknown opcode 250", kFailed},
  {"qorc_overlong_instruction", "qorc overlong_instruction.cs.dxbc",
   "REFUSED overlong_instruction.cs.dxbc: instruction 5 (at token 21), DclThreadGroup of 127 tokens, runs past the end "
   "of the program at token 51", kFailed},
  {"qorc_endless_file", "qorc /dev/zero", "REFUSED /dev/zero: not a regular file", kFailed},
  {"qorc_pipe", "qorc pipe", "REFUSED pipe: not a regular file", kFailed},
  // What no valid program holds is refused by name: the instruction, its first token and the fault.
  {"qorc_load_past_stride", "qorc load_past_stride.cs.dxbc",
   "REFUSED load_past_stride.cs.dxbc: instruction 6 (at token 25), ld_structured: an offset of 268435456 bytes into "
   "t0, whose structures have 4", kFailed},
  {"qorc_store_past_stride", "qorc store_past_stride.cs.dxbc",
   "REFUSED store_past_stride.cs.dxbc: instruction 8 (at token 41), store_structured: an offset of 524288 bytes into "
   "u0, whose structures have 4", kFailed},
  // The layered road has no checks of the program: what the other road refuses it bounds, also on the generations
  // whose views check only the index. A read past the structure gives 0, and a write is dropped.
  {"layered_load_past_stride", "qorhost run --road layered --chip 110:0 layered_load_past_stride.json",
   "PASS layered_load_past_stride.json", 0},
  {"layered_store_past_stride", "qorhost run --road layered --chip 120:20 layered_store_past_stride.json",
   "PASS layered_store_past_stride.json", 0},
  // A computed register past its range takes the range's last, which is the one that the job's results come from.
  {"layered_index_past_range", "qorhost run --road layered --chip 130:20 layered_index_past_range.json",
   "PASS layered_index_past_range.json", 0},
  // The layered road's refusals name the instruction, its first token and the fault, as the other road's do.
  {"layered_empty_array", "qorhost run --road layered layered_empty_array.json",
   "FAIL layered_empty_array.json: a shader's creation failed with E_FAIL: instruction 5 (at token 21), "
   "dcl_indexableTemp: x0 has no elements", kFailed},
  {"layered_unknown_opcode", "qorhost run --road layered layered_unknown_opcode.json",
   "FAIL layered_unknown_opcode.json: a shader's creation failed with E_FAIL: instruction 3 (at token 17) has the "
   "unknown opcode 250", kFailed},
  {"qorc_resource_past_range", "qorc resource_past_range.cs.dxbc",
   "REFUSED resource_past_range.cs.dxbc: instruction 6 (at token 25), ld_structured: t0 at register 524288, outside "
   "its declared range 0 to 0", kFailed},
  {"qorc_view_past_range", "qorc view_past_range.cs.dxbc",
   "REFUSED view_past_range.cs.dxbc: instruction 8 (at token 41), store_structured: u0 at register 524288, outside "
   "its declared range 0 to 0", kFailed},
  {"qorc_stride_0", "qorc stride_0.cs.dxbc",
   "REFUSED stride_0.cs.dxbc: instruction 1 (at token 3), dcl_resource_structured: a structure stride of 0 bytes, "
   "where Direct3D takes a multiple of 4 from 4 to 2048", kFailed},
  {"qorc_stride_3", "qorc stride_3.cs.dxbc",
   "REFUSED stride_3.cs.dxbc: instruction 1 (at token 3), dcl_resource_structured: a structure stride of 3 bytes, "
   "where Direct3D takes a multiple of 4 from 4 to 2048", kFailed},
  {"qorc_huge_stride", "qorc huge_stride.cs.dxbc",
   "REFUSED huge_stride.cs.dxbc: instruction 2 (at token 10), dcl_uav_structured: a structure stride of 4294967292 "
   "bytes, where Direct3D takes a multiple of 4 from 4 to 2048", kFailed},
  {"qorc_no_temps", "qorc no_temps.cs.dxbc",
   "REFUSED no_temps.cs.dxbc: instruction 6 (at token 25), ld_structured: r0, where the program declares 0 "
   "temporaries", kFailed},
  {"qorc_tall_group", "qorc tall_group.cs.dxbc",
   "REFUSED tall_group.cs.dxbc: instruction 5 (at token 21), dcl_thread_group: a thread group of 64x1x65 threads, "
   "where Direct3D allows 1 to 64 in z", kFailed},
  {"qorc_no_thread_group", "qorc no_thread_group.cs.dxbc",
   "REFUSED no_thread_group.cs.dxbc: the compute shader has no dcl_thread_group", kFailed},
  {"qorc_header_only", "qorc header_only.cs.dxbc",
   "REFUSED header_only.cs.dxbc: the compute shader has no dcl_thread_group", kFailed},
  {"qorc_odd_chunk_size", "qorc odd_chunk_size.cs.dxbc",
   "REFUSED odd_chunk_size.cs.dxbc: not a DXBC container: chunk 2 (SHEX) has 203 bytes, which is not a multiple of 4",
   kFailed},
  {"qorc_empty_array", "qorc empty_array.cs.dxbc",
   "REFUSED empty_array.cs.dxbc: instruction 5 (at token 21), dcl_indexableTemp: x0 of 0 elements, where Direct3D "
   "allows 1 to 4096", kFailed},
  {"qorc_flat_array", "qorc flat_array.cs.dxbc",
   "REFUSED flat_array.cs.dxbc: instruction 5 (at token 21), dcl_indexableTemp: x0 of 0 components, where a register "
   "has 1 to 4", kFailed},
  {"qorc_wide_array", "qorc wide_array.cs.dxbc",
   "REFUSED wide_array.cs.dxbc: instruction 5 (at token 21), dcl_indexableTemp: x0 of 5 components, where a register "
   "has 1 to 4", kFailed},
  {"qorc_empty_shared", "qorc empty_shared.cs.dxbc",
   "REFUSED empty_shared.cs.dxbc: instruction 6 (at token 23), dcl_tgsm_structured: g0 of 0 bytes, where Direct3D "
   "takes a multiple of 4 from 4 to 32768", kFailed},
  {"qorc_shared_stride_0", "qorc shared_stride_0.cs.dxbc",
   "REFUSED shared_stride_0.cs.dxbc: instruction 6 (at token 23), dcl_tgsm_structured: g0 of a stride of 0 bytes, "
   "where Direct3D takes a multiple of 4 from 4", kFailed},
  {"qorc_earlier_tall_group", "qorc --earlier-generation 1 tall_group.cs.dxbc",
   "REFUSED tall_group.cs.dxbc: instruction 5 (at token 21), dcl_thread_group: a thread group of 64x1x65 threads, "
   "where Direct3D allows 1 to 64 in z", kFailed},
  {"qorc_deep_nesting", "qorc deep_nesting.cs.dxbc",
   "REFUSED deep_nesting.cs.dxbc: control flow nested too deeply: NestingTooDeep", kFailed},
  // The driver's refusals name what is wrong.
  {"unknown_opcode", "qorhost run unknown_opcode.json",
   "FAIL unknown_opcode.json: CreateComputeShader failed with E_FAIL: instruction 3 (at token 17) has the unknown "
   "opcode 250", kFailed},
  {"overlong_instruction", "qorhost run overlong_instruction.json",
   "FAIL overlong_instruction.json: CreateComputeShader failed with E_FAIL: instruction 5 (at token 21), "
   "DclThreadGroup of 127 tokens, runs past the end of the program at token 51", kFailed},
  {"damaged_job_shader", "qorhost run damaged_shader.json",
   "FAIL damaged_shader.json: CreateComputeShader: the shader is not a DXBC container: it says it has 288 bytes, but "
   "there are 144", kFailed},
  {"unbound_register", "qorhost run unbound_register.json",
   "FAIL unbound_register.json: the cs shader declares t0, a structured buffer, which the job does not bind", kFailed},
  {"wrong_view_class", "qorhost run wrong_view_class.json",
   "FAIL wrong_view_class.json: t0 is bound as a raw buffer, but the cs shader declares a structured buffer", kFailed},
  {"missing_vertex_element", "qorhost run missing_vertex_element.json",
   "FAIL missing_vertex_element.json: the vs shader reads v1 (COLOR), which no element of the draw's layout gives",
   kFailed},
  // The driver says why, through its debug output, for the shader's creation and for the pipeline's.
  {"load_past_stride", "qorhost run load_past_stride.json",
   "FAIL load_past_stride.json: CreateComputeShader failed with E_FAIL: instruction 6 (at token 25), ld_structured: an "
   "offset of 268435456 bytes into t0, whose structures have 4", kFailed},
  {"tall_group", "qorhost run tall_group.json",
   "FAIL tall_group.json: CreateComputeShader failed with E_FAIL: instruction 5 (at token 21), dcl_thread_group: a "
   "thread group of 64x1x65 threads, where Direct3D allows 1 to 64 in z", kFailed},
  {"no_thread_group", "qorhost run no_thread_group.json",
   "FAIL no_thread_group.json: CreateComputeShader failed with E_FAIL: the compute shader has no dcl_thread_group",
   kFailed},
  {"deep_nesting", "qorhost run deep_nesting.json",
   "FAIL deep_nesting.json: CreatePipelineState failed with E_FAIL: the compiler refused the shader: control flow "
   "nested too deeply: NestingTooDeep", kFailed},
  // The driver refuses a shader of another stage than its slot's before the compiler meets it.
  {"pixel_as_compute", "qorhost run pixel_as_compute.json",
   "FAIL pixel_as_compute.json: CreateComputeShader failed with E_FAIL: the shader is a pixel shader, not a compute "
   "shader", kFailed},
  {"vertex_as_pixel", "qorhost run vertex_as_pixel.json",
   "FAIL vertex_as_pixel.json: CreatePixelShader failed with E_FAIL: the shader is a vertex shader, not a pixel shader",
   kFailed},
  // What Direct3D 12 forbids, and work or input without bounds.
  {"too_many_groups", "qorhost run too_many_groups.json",
   "FAIL too_many_groups.json: \"dispatch\": 65536 groups in a dimension, where Direct3D 12 allows 65535", kFailed},
  {"too_many_words", "qorhost run too_many_words.json",
   "FAIL too_many_words.json: \"words\": 268435456 is more than the limit of 16777216", kFailed},
  {"too_large_texture", "qorhost run too_large_texture.json",
   "FAIL too_large_texture.json: a texture of 16384 by 16384 holds 4294967296 bytes, more than the limit of 67108864",
   kFailed},
  {"endless_job", "qorhost run /dev/zero", "FAIL /dev/zero: /dev/zero is not a regular file", kFailed},
  {"endless_shader", "qorhost run endless_shader.json", "FAIL endless_shader.json: /dev/zero is not a regular file",
   kFailed},
  // A pipe that nothing writes to would keep its reader waiting.
  {"pipe_without_writer", "qorhost run pipe", "FAIL pipe: pipe is not a regular file", kFailed},
  {"too_large_job", "qorhost run too_large.json",
   "FAIL too_large.json: too_large.json is larger than the limit of 64 MiB for an input file", kFailed},
  {"nested_objects", "qorhost run nested_objects.json",
   "FAIL nested_objects.json: the job nests objects and lists more than 32 deep", kFailed},
  {"many_values", "qorhost run many_values.json",
   "FAIL many_values.json: bindings/t0/u32 holds more than 16777216 values: data is limited to 16777216 words",
   kFailed},
  {"endless_draw", "qorhost run endless_draw.json",
   "FAIL endless_draw.json: the submission exceeds the work limit of 4194304 wave instructions", kFailed},
  {"unknown_layered_operation", "qorhost layered NoSuchOp", "qorhost: no operation is named NoSuchOp", kFailed},
  // Work limits count the job's own shaders: the driver's copies of a view of 32 MiB, within the limits of a job, run
  // more wave instructions than the limit.
  {"large_view", "qorhost run big_uav.json", "PASS big_uav.json", 0},
  // A value out of range or of the wrong type names its key, and the type that the key takes.
  {"number_out_of_range", "qorhost run zero_stride.json",
   "FAIL zero_stride.json: bindings/u0/stride: 0 is not a whole number from 1 to 2048", kFailed},
  {"number_for_a_file", "qorhost run shader_as_number.json",
   "FAIL shader_as_number.json: shaders/cs is a number, not a string", kFailed},
  {"text_for_an_object", "qorhost run bindings_as_text.json",
   "FAIL bindings_as_text.json: bindings is a string, not an object", kFailed},
  {"text_for_a_list", "qorhost run road_as_text.json", "FAIL road_as_text.json: roads is a string, not a list",
   kFailed},
  {"no_road", "qorhost run no_roads.json", "FAIL no_roads.json: \"roads\" names no road: the job would run nowhere",
   kFailed},
  {"fourth_dispatch_number", "qorhost run four_dispatch_numbers.json",
   "FAIL four_dispatch_numbers.json: dispatch has 4 values, not 3", kFailed},
  // What the shaders would read otherwise than the job says.
  {"undeclared_binding", "qorhost run undeclared_binding.json",
   "FAIL undeclared_binding.json: the job binds u3, which no shader declares", kFailed},
  {"stride_of_another_structure", "qorhost run stride_mismatch.json",
   "FAIL stride_mismatch.json: u0 is bound with a stride of 8 bytes, but the cs shader declares structures of 4",
   kFailed},
  {"element_past_stride", "qorhost run vertex_past_stride.json",
   "FAIL vertex_past_stride.json: draw/layout/1 reads bytes 8 to 20 of a vertex, past its stride of 16", kFailed},
  {"vertices_past_data", "qorhost run short_vertex_buffer.json",
   "FAIL short_vertex_buffer.json: the draw reads 4 vertices, 80 bytes of its vertex buffer, which holds 60", kFailed},
  {"control_points_of_another_patch", "qorhost run wrong_control_points.json",
   "FAIL wrong_control_points.json: the draw's patches have 3 control points, fewer than the 4 that the hs shader "
   "takes", kFailed},
  {"large_constant_buffer", "qorhost run large_constant_buffer.json",
   "FAIL large_constant_buffer.json: binding b0 has 65540 bytes, more than the 65536 of a constant buffer", kFailed},
  // A long value is cut in the message that names it.
  {"long_key", "qorhost run long_key.json",
   "FAIL long_key.json: unknown key \"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk... (50000000 "
   "characters)\" in the job", kFailed},
  // Pictures go into a folder that can be made.
  {"picture_folder_in_a_file", "qorhost run --png unknown_key.json/pictures jobs/triangle.json",
   "qorhost: --png: cannot make the folder unknown_key.json/pictures: Not a directory", kUsage},
  {"picture_folder_without_name", "qorhost run --png \"\" jobs/triangle.json", "qorhost: --png: the folder needs a name",
   kUsage},
};
// clang-format on

// A file that the test writes into the work folder before the commands run: damaged copies of job files, or inputs
// too large to keep in the tree.
struct MadeInput {
  std::string_view name;
  std::function<Bytes()> make;
};

Bytes JobFile(std::string_view name) {
  std::ifstream file(TestFile("jobs") / name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), {});
}

// add_one.cs.dxbc with the word at `offset` replaced: its header holds the size at 24, the chunk count at 28 and the
// chunk offsets from 32; its third chunk, SHEX, begins at 76 with its tag and size, and its program at 84.
std::function<Bytes()> Patched(std::string_view name, u32 offset, u32 word) {
  return [=] {
    Bytes bytes = JobFile(name);
    bytes.at(offset + sizeof word - 1);  // within the file
    std::memcpy(&bytes[offset], &word, sizeof word);
    return bytes;
  };
}

constexpr u32 kProgramAt = 84;
// An instruction's first token: its opcode in bits 0 to 10, its length in tokens in bits 24 to 30.
constexpr u32 OpcodeToken(u32 opcode, u32 length) { return opcode | length << 24; }

// `name` with word `word` of its first instruction of `opcode` replaced, or of the program's header for none.
std::function<Bytes()> PatchedInstruction(std::string_view name, std::optional<dxbc::Opcode> opcode, u32 word,
                                          u32 value) {
  return [=] {
    Bytes bytes = JobFile(name);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const size_t tag = std::min(text.find("SHEX"), text.find("SHDR"));
    const size_t program = tag + 8;  // after the chunk's tag and size
    const auto token = [&](size_t index) {
      u32 value;
      std::memcpy(&value, &bytes.at(program + 4 * index), sizeof value);
      return value;
    };
    size_t at = 0;
    if (opcode) {
      for (at = dxbc::kHeaderTokens; dxbc::Opcode(dxbc::opcode_token::kOpcode.Get(token(at))) != *opcode;) {
        at += std::max<u32>(dxbc::opcode_token::kLength.Get(token(at)), 1);
      }
    }
    token(at + word);  // within the file
    std::memcpy(&bytes[program + 4 * (at + word)], &value, sizeof value);
    return bytes;
  };
}

// add_one.cs.dxbc with its program's instruction `at` (a dcl_thread_group of four tokens) made four nops.
Bytes WithoutThreadGroup() {
  constexpr u32 kThreadGroupAt = 21;
  Bytes bytes = JobFile("add_one.cs.dxbc");
  for (u32 i = 0; i < 4; ++i) {
    const u32 nop = OpcodeToken(ToUnderlying(dxbc::Opcode::Nop), 1);
    std::memcpy(&bytes.at(kProgramAt + 4 * (kThreadGroupAt + i)), &nop, sizeof nop);
  }
  return bytes;
}

// Text of `count` copies of `unit` between `before` and `after`.
Bytes Repeated(std::string_view before, std::string_view unit, size_t count, std::string_view after) {
  std::string text(before);
  text.reserve(before.size() + unit.size() * count + after.size());
  for (size_t i = 0; i < count; ++i) text += unit;
  text += after;
  return Bytes(text.begin(), text.end());
}

const MadeInput kMadeInputs[] = {
    {"empty.dxbc", [] { return Bytes(); }},
    // Of the size that a job may have, but past what its lists may hold.
    {"many_values.json",
     [] {
       return Repeated(R"({"shaders": {"cs": "jobs/add_one.cs.dxbc"}, "bindings": {"t0": {"kind": "raw", "u32": [0)",
                       ",0", 30'000'000 - 1, "]}}}");
     }},
    {"nested_objects.json", [] { return Repeated("", R"({"a":)", 11'000'000, std::string(11'000'000, '}')); }},
    {"too_large.json", [] { return Bytes(kInputFileLimit + 1, ' '); }},
    {"long_key.json", [] { return Repeated("{\"", "k", 50'000'000, "\": 1}"); }},
    {"truncated.cs.dxbc",
     [] {
       Bytes bytes = JobFile("add_one.cs.dxbc");
       bytes.resize(bytes.size() / 2);
       return bytes;
     }},
    {"bad_magic.dxbc", Patched("add_one.cs.dxbc", 0, 0x43425858)},
    {"cut_header.dxbc",
     [] {
       Bytes bytes = JobFile("add_one.cs.dxbc");
       bytes.resize(20);
       return bytes;
     }},
    {"size_past_end.dxbc", Patched("add_one.cs.dxbc", 24, 1000)},
    {"too_many_chunks.dxbc", Patched("add_one.cs.dxbc", 28, 1000)},
    {"chunk_offset_past_end.dxbc", Patched("add_one.cs.dxbc", 40, 4000)},
    {"unaligned_chunk.dxbc", Patched("add_one.cs.dxbc", 40, 78)},
    {"chunk_past_end.dxbc", Patched("add_one.cs.dxbc", 80, 4000)},
    {"program_past_chunk.dxbc", Patched("add_one.cs.dxbc", kProgramAt + 4, 500)},
    {"no_program.dxbc", Patched("add_one.cs.dxbc", 76, 0x58585858)},
    // Instruction 3 is a dcl_input of two tokens; instruction 5 a dcl_thread_group of four.
    {"unknown_opcode.cs.dxbc", Patched("add_one.cs.dxbc", kProgramAt + 17 * 4, OpcodeToken(250, 2))},
    {"overlong_instruction.cs.dxbc", Patched("add_one.cs.dxbc", kProgramAt + 21 * 4, OpcodeToken(155, 127))},
    // What no valid program holds. add_one's ld_structured has its offset in its word 5 and its resource's register
    // in word 8, its store_structured the view's register in word 3 and the offset in word 6.
    {"load_past_stride.cs.dxbc", PatchedInstruction("add_one.cs.dxbc", dxbc::Opcode::LdStructured, 5, 0x10000000)},
    {"store_past_stride.cs.dxbc", PatchedInstruction("add_one.cs.dxbc", dxbc::Opcode::StoreStructured, 6, 0x80000)},
    {"resource_past_range.cs.dxbc", PatchedInstruction("add_one.cs.dxbc", dxbc::Opcode::LdStructured, 8, 1 << 19)},
    {"view_past_range.cs.dxbc", PatchedInstruction("add_one.cs.dxbc", dxbc::Opcode::StoreStructured, 3, 1 << 19)},
    {"stride_0.cs.dxbc", PatchedInstruction("add_one.cs.dxbc", dxbc::Opcode::DclResourceStructured, 5, 0)},
    {"stride_3.cs.dxbc", PatchedInstruction("add_one.cs.dxbc", dxbc::Opcode::DclResourceStructured, 5, 3)},
    {"huge_stride.cs.dxbc", PatchedInstruction("add_one.cs.dxbc", dxbc::Opcode::DclUavStructured, 5, 0xFFFFFFFC)},
    {"no_temps.cs.dxbc", PatchedInstruction("add_one.cs.dxbc", dxbc::Opcode::DclTemps, 1, 0)},
    {"tall_group.cs.dxbc", PatchedInstruction("add_one.cs.dxbc", dxbc::Opcode::DclThreadGroup, 3, 65)},
    {"no_thread_group.cs.dxbc", WithoutThreadGroup},
    {"header_only.cs.dxbc", PatchedInstruction("add_one.cs.dxbc", std::nullopt, 1, dxbc::kHeaderTokens)},
    {"odd_chunk_size.cs.dxbc", Patched("add_one.cs.dxbc", 80, 203)},
    {"empty_array.cs.dxbc", PatchedInstruction("local_array.cs.dxbc", dxbc::Opcode::DclIndexableTemp, 2, 0)},
    {"flat_array.cs.dxbc", PatchedInstruction("local_array.cs.dxbc", dxbc::Opcode::DclIndexableTemp, 3, 0)},
    {"wide_array.cs.dxbc", PatchedInstruction("local_array.cs.dxbc", dxbc::Opcode::DclIndexableTemp, 3, 5)},
    {"empty_shared.cs.dxbc", PatchedInstruction("prefix_sum.cs.dxbc", dxbc::Opcode::DclTgsmStructured, 4, 0)},
    {"shared_stride_0.cs.dxbc", PatchedInstruction("prefix_sum.cs.dxbc", dxbc::Opcode::DclTgsmStructured, 3, 0)},
    // Translated, but nested deeper than the compiler follows.
    {"deep_nesting.cs.dxbc",
     [] {
       constexpr u32 kDepth = 10000;
       DxbcBuilder program = DeclaredProgram(dxbc::ProgramType::Compute);
       const DxbcArg id = DxbcArg(dxbc::OperandType::ThreadId).Swizzle("x");
       for (u32 i = 0; i < kDepth; ++i) program.Add(dxbc::Opcode::If, {id});
       for (u32 i = 0; i < kDepth; ++i) program.Add(dxbc::Opcode::EndIf);
       return ContainerOf(program.Add(dxbc::Opcode::Ret).Words());
     }},
};

void PrintTo(const BadInput& row, std::ostream* stream) { *stream << row.command; }

std::string PrintName(const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); }

std::vector<std::string> SplitAtSpaces(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream stream{std::string(text)};
  for (std::string word; stream >> word;) words.push_back(word == "\"\"" ? "" : word);
  return words;
}

struct Outcome {
  int exitCode = -1;  // when the tool exited
  int signal = 0;     // when a signal ended it
  bool timedOut = false;
  std::string output;  // stdout, then stderr
  std::string errors;  // stderr
};

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Runs the tool in `folder` under the limits, with its streams written to files there.
Outcome RunLimited(std::vector<std::string> arguments, const fs::path& folder, std::string_view name) {
  const std::string& tool = arguments[0];
  arguments[0] = tool == "qorhost" ? QORHOST_PATH : tool == "qorc" ? QORC_PATH : "";
  const fs::path out = folder / (std::string(name) + ".out"), err = folder / (std::string(name) + ".err");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    const rlimit noCores{0, 0}, addressSpace{kAddressSpaceLimit, kAddressSpaceLimit};
    setrlimit(RLIMIT_CORE, &noCores);
    if (!kSanitized) setrlimit(RLIMIT_AS, &addressSpace);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Outcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      outcome.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  outcome.errors = ReadText(err);
  outcome.output = ReadText(out) + outcome.errors;
  return outcome;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

class BadInputTest : public testing::TestWithParam<BadInput> {
 public:
  // The work folder is made again for each run of the test program.
  static void SetUpTestSuite() {
    const fs::path folder = QOR_WORK_DIR;
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(TestFile("tools/bad_inputs"))) {
      fs::copy(entry.path(), folder / entry.path().filename());
    }
    fs::create_directory_symlink(TestFile("jobs"), folder / "jobs");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
    for (const MadeInput& input : kMadeInputs) {
      const Bytes bytes = input.make();
      std::ofstream file(folder / input.name, std::ios::binary);
      file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      file.close();
      // A short file, on a full disk, would be read as a different bad input.
      ASSERT_TRUE(file) << "could not write " << input.name << " whole";
    }
  }
};

TEST_P(BadInputTest, AnswersWithOneLineAndItsExitCode) {
  const BadInput& row = GetParam();
  const Outcome outcome = RunLimited(SplitAtSpaces(row.command), QOR_WORK_DIR, row.name);
  ASSERT_FALSE(outcome.timedOut) << row.command << " ran past the time limit";
  ASSERT_EQ(outcome.signal, 0) << row.command << " ended with a signal\n" << outcome.output;
  EXPECT_EQ(outcome.exitCode, row.exitCode) << row.command << '\n' << outcome.output;
  EXPECT_THAT(LinesOf(outcome.output), testing::Contains(std::string(row.error))) << row.command;
  EXPECT_LE(LinesOf(outcome.errors).size(), 1u) << row.command << " writes more than one line of errors";
}

INSTANTIATE_TEST_SUITE_P(Tools, BadInputTest, testing::ValuesIn(kBadInputs), PrintName);

// Every made input is read by some row, and every row's name is its own.
TEST(BadInputTable, RowsHaveTheirOwnNamesAndReadEveryMadeInput) {
  std::set<std::string_view> names;
  for (const BadInput& row : kBadInputs) EXPECT_TRUE(names.insert(row.name).second) << row.name;
  for (const MadeInput& input : kMadeInputs) {
    EXPECT_TRUE(std::ranges::any_of(kBadInputs, [&](const BadInput& row) {
      const std::vector<std::string> words = SplitAtSpaces(row.command);
      return std::ranges::find(words, input.name) != words.end();
    })) << input.name;
  }
}

}  // namespace
}  // namespace qor::test
