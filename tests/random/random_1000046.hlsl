cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((((firstbithigh(c)) ^ (reversebits(d))) & 1) == 0) {
    a ^= (int((b % (id | 2))) >= int((((a ^ v) & 1) == 0 ? a : c)) ? (d % (c | 2)) : (uint(abs(int(a)))));
  } else {
    [branch] if ((c >= d ? id : id) >= b) {
      [branch] if ((id & 7) < 1) { c += ((c >> (3716392404u & 31)) ^ array[id & 3]); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      d += ((reversebits(a)) >> ((id << (a & 31)) & 31));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[b & 3] = b;
        v ^= ((u * u) + uniforms[uniforms[0].z & 3].w);
        [branch] if (uint(min(int(u), int(u))) < uint(int(i0) >> (u & 31))) { break; }
        c += (int(uint(int(id) >> (b & 31))) < int(texels.Load(int3(a & 7, c & 7, 0)).z) ? uint(min(int(c), int(255u))) : (firstbitlow(id)));
      } }
      array[(a - v) & 3] = (uint(max(int(id), int(d))) ^ (b / (u | 1)));
    } else {
      [branch] if (c >= source[b % 42].w) {
        d = max(a, (d - b));
        { uint t = d; d = a; a = t; }
        a = (-(uniforms[2].z / (c | 1)));
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((c < a ? d : id) < uint(max(int(c), int(968432864u)))) { array[id & 3] = uint(max(int((d - a)), int((i0 / (id | 1))))); continue; }
        d += v;
        b = b;
        v += uint(int((firstbitlow(u))) >> (uniforms[v & 3].w & 31));
      } }
      { uint t = a; a = c; c = t; }
      [branch] if (int(((u & 3) != (u & 3) ? u : u)) < int((v % (u | 2)))) {
        b ^= (countbits(a));
        b ^= uint(int(a) >> ((((id ^ c) & 1) == 0 ? b : a) & 31));
        c = (uint(int(c) >> (d & 31)) ^ (v / (b | 1)));
      } else {
        u += uniforms[(u & 1u) & 3].w;
      }
    }
    u ^= (v + (u & uniforms[3].z));
    d += ((v / (2762867238u | 1)) < a ? max(uniforms[2].z, d) : d);
    b ^= raw.Load(((c << (v & 31)) & 63) * 4);
  }
  a ^= uint(min(int((u << (d & 31))), int((c / (3641730802u | 1)))));
  c ^= ((uniforms[3].z & 3) != ((~d) & 3) ? uint(int(b) >> (d & 31)) : uint(min(int(b), int(2039434255u))));
  b = min(v, 4294967295u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
