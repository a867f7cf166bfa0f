// The instruction-selection pass of the earlier generations: it drives the code generator over the blocks of the
// allocated unit and hands the finished image to the client's result.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCBlock;
struct SCClassicStageResult;
class SCCodeGeneratorClassic;
class SCCompiler;
class SCIfHeaderBlock;
class SCShaderUnit;

class SCCodeGenDriver {
 public:
  // Asks the target for its generator and begins it.
  SCCodeGenDriver(SCCompiler& compiler, SCShaderUnit& unit);

  // Selects every block in list order, finishes the program and writes its image into the client's buffers.
  void Run();

 private:
  // The if whose branch leads to `block`, if `block` is the first block of its else arm.
  static SCIfHeaderBlock* ElseLinkOf(const SCBlock& block);
  // A break or continue guarded by the if, taken as one construct; the block after the if, or null if declined.
  SCBlock* TryConditionalExit(SCIfHeaderBlock& header);
  // Adds the control-flow words that selection saved to the unit's counts.
  void AddFlowCounts();
  // Lets the retry strategy ask for another attempt at a program that compiled.
  void ReconsiderAttempt();
  // Gives the target the registers of each class that the finished program and its copy program use, for the stage
  // descriptor.
  void RecordRegisterCounts();
  void HandOverImage(SCClassicStageResult& image);

  SCCompiler& compiler_;
  SCShaderUnit& unit_;
  SCCodeGeneratorClassic& generator_;
};

// The pass.
void SelectClassicInstructions(SCCompiler& compiler);

}  // namespace qor::sc
