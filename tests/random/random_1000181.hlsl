// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((u | id) & 3) != (a & 3)) {
    [branch] if (((min(c, 32u) ^ ((u & 3) != (d & 3) ? a : id)) & 1) == 0) {
      [branch] if (int((v / (v | 1))) < int(uniforms[1].z)) {
        u ^= uniforms[3].z;
        c += array[(firstbitlow(d)) & 3];
        b ^= uint(min(int(uint(min(int(c), int(3193003991u)))), int(2u)));
      } else {
        { precise uint t = min((~c), id); a += t; }
        { uint t = b; b = d; d = t; }
        c ^= a;
        [branch] if (int(max(v, u)) < int((u - v))) { array[(d - v) & 3] = ((uniforms[0].z * a) + (countbits(b))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      u ^= ((u << (uniforms[0].z & 31)) ^ uniforms[0].z);
      a ^= uniforms[(((c ^ uniforms[2].z) & 1) == 0 ? a : u) & 3].w;
      d = (reversebits(v));
    }
  } else {
    d ^= (array[c & 3] ^ uint(min(int(d), int(2551739273u))));
  }
  c ^= (firstbithigh((b >> (id & 31))));
  array[(b >= id ? a : b) & 3] = ((a % (3u | 2)) << (65535u & 31));
  b = (uint(abs(int(uniforms[3].z))));
  [forcecase] switch ((id - 255u) & 7) {
  case 2:
  case 7:
  case 4:
  case 3: {
    { precise uint t = ((float(int(b)) * min(float(int(a)), float(c)) + (float(c) * (float(b & 0xFFFF) * 0.25))) <= (trunc((asfloat(c) - float(int(d))))) ? d : 4294967295u); a = t; }
    break;
  }
  }
  [branch] if ((array[id & 3] & 3) != ((id & d) & 3)) { { precise uint t = (firstbithigh((~a))); d ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
