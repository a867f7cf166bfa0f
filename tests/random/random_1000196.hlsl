// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((v % (1241129136u | 2)) & 3) != ((u < u ? u : u) & 3)) {
    c ^= ((id * 3354502493u) ^ (firstbitlow(c)));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      b = array[((id & 7) < 4 ? d : a) & 3];
    } }
    v += u;
    d = uint(min(int(uint(max(int(id), int(b)))), int(((id & 3) != (d & 3) ? d : b))));
  } else {
    u += uint(int(v) >> (2464695606u & 31));
    [forcecase] switch (id & 7) {
    case 6: {
      [branch] if (int((uniforms[2].z | 1558301264u)) < int(min(c, 4148960713u))) {
        c ^= (max(b, id) * c);
        u ^= ((u * uniforms[1].z) - 7u);
        d += uint(int(id) >> ((a + a) & 31));
      } else {
        a += (min(v, id) & (a ^ c));
        a = array[uniforms[2].z & 3];
        a ^= ((c - b) & c);
        v ^= texels.Load(int3(uniforms[3].z & 7, (firstbitlow(u)) & 7, 0)).z;
      }
      { uint t = a; a = d; d = t; }
      break;
    }
    case 3:
    case 5:
    case 0: {
      c ^= array[(c + 25845309u) & 3];
      break;
    }
    case 7: {
      [branch] if (((uniforms[id & 3].w ^ array[b & 3]) & 1) == 0) {
        v += (uint(max(int(u), int(7u))) + 3083597785u);
        d = d;
      }
      break;
    }
    }
    b = uint(min(int(array[a & 3]), int(2147483647u)));
  }
  b ^= (uint(min(int(a), int(16u))) | b);
  [branch] if (((c % (c | 2)) & 3) != ((countbits(id)) & 3)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      v = (reversebits((i0 - 632413828u)));
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (((u ^ (d + 0u)) & 1) == 0) { u = u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(a ^ d) & 3] = max(uniforms[b & 3].w, (reversebits(d)));
        v = (uniforms[v & 3].w | uint(int(v) >> (1438638713u & 31)));
      } }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (max(id, id) >= (c - c)) { continue; }
      } }
    } }
    [branch] if (int(v) >= int(u)) {
      d += uint(int((id / (b | 1))) >> (3217649538u & 31));
      [branch] if (((uint(max(int(u), int(4294967280u))) ^ (~v)) & 1) == 0) {
        [branch] if (int(u) >= int(v)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        a = uint(int((uint(abs(int(id))))) >> ((a + c) & 31));
        d += uint(int(image.SampleLevel(nearest, (float2((uniforms[2].z & id) & 7, (reversebits(d)) & 7) + 0.5) / 8.0, 0).w));
        u = uint(min(int((u / (31u | 1))), int(492203890u)));
      }
      [branch] if ((id & 7) < 5) { v ^= (firstbithigh((u % (684788978u | 2)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((id >> (b & 31)) >= uint(int(d) >> (a & 31))) {
        [branch] if (texels.Load(int3(uniforms[3].z & 7, v & 7, 0)).w >= uniforms[0].z) { { uint t = b; b = a; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(v >= d ? uniforms[0].z : id) & 3] = min((b >= d ? v : u), 1068573617u);
        v ^= uint(max(int(u), int((countbits(v)))));
      } else {
        u += (uint(abs(int((uniforms[2].z / (u | 1))))));
        array[(d - id) & 3] = ((uniforms[3].z * 2226975673u) - 2147483648u);
        c += ((a >> (2534389699u & 31)) & max(b, a));
      }
    }
    b += (countbits(c));
    [branch] if ((id ^ 3943341826u) >= b) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    v += ((u & uniforms[3].z) / (uint(min(int(v), int(uniforms[0].z))) | 1));
  }
  v += v;
  [branch] if ((uniforms[u & 3].w & 3) != (uint(int(image.SampleLevel(nearest, (float2(v & 7, v & 7) + 0.5) / 8.0, 0).y)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  b += id;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 15) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 22) % 42];
  result[id] = r;
}
