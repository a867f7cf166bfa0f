// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u = v;
  v = (((v ^ (uniforms[1].z >> (uniforms[2].z & 31))) & 1) == 0 ? min(v, uniforms[1].z) : (u << (u & 31)));
  [branch] if (int((a & a)) >= int(array[c & 3])) {
    c += uint(max(int((u ^ a)), int(id)));
    d = (typed[c & 63] & (b << (1155477126u & 31)));
    [branch] if ((id & 7) < 5) {
      [branch] if (int((uniforms[1].z >> (u & 31))) < int((u & v))) {
        [branch] if (int((c / (4009012740u | 1))) >= int(d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v += (int(((v & 3) != (u & 3) ? u : u)) >= int(u) ? (v << (2016955422u & 31)) : uint(int(v) >> (2706096332u & 31)));
        a ^= uniforms[0].z;
        c ^= ((b - d) & c);
      } else {
        d += min((uniforms[1].z ^ 3927292317u), (b - id));
        array[(countbits(id)) & 3] = c;
        d = a;
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if (int((b - c)) >= int((-id))) { a += ((b | uniforms[3].z) + (d | 733931637u)); break; }
        array[id & 3] = a;
        u ^= uint(int(u) >> ((v + 3313308187u) & 31));
      } }
      v = (uniforms[0].z - uniforms[uniforms[2].z & 3].w);
    }
  } else {
    v ^= ((u >> (uniforms[3].z & 31)) >= (u / (u | 1)) ? max(uniforms[1].z, v) : typed[v & 63]);
    c = (firstbithigh((a % (d | 2))));
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    d += ((firstbitlow(v)) % ((a >= id ? c : i0) | 2));
    [branch] if ((v & 3) != ((firstbitlow(u)) & 3)) { d = d; break; }
  } }
  b += ((a * b) & (d & 3278699206u));
  c ^= ((id + 42539839u) / ((a + 2361720358u) | 1));
  { uint t = a; a = c; c = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 13) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 23) % 42];
  result[id] = r;
}
