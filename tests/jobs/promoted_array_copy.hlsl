// A local array whose words become registers: the thread id goes into array[2], and a store at an index known only
// per lane may overwrite it. The copy of the id into the word's register must stay, although only the join of the
// array's memory versions (which emits nothing) stands between it and the select of the store. Without the doubles
// the registers fall otherwise and the copy is not needed.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint4> result : register(u0);

[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint a = source[id].x;
  uint array[3] = {a, 0, id};
  array[(a + a) & 2] = a;
  precise double t = double(int(a)) + double(int(uniforms[2].z));
  result[id] = uint4(uint(float(t)), 0, 0, array[2]);
}
