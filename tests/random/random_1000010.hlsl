// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[a & 3] = (array[d & 3] % ((c + a) | 2));
  [branch] if (((uniforms[2].z & 3) != (v & 3) ? uniforms[2].z : uniforms[1].z) < (v % (68894099u | 2))) {
    c += (array[a & 3] * (b * c));
    a += (~(u & d));
    b = ((b * 3943537957u) << (2321347091u & 31));
  } else {
    [branch] if (((uint(min(int(b), int(3026306622u))) ^ (a << (2006118565u & 31))) & 1) == 0) {
      [forcecase] switch ((reversebits(a)) & 7) {
      case 4: {
        d += id;
        b += b;
        break;
      }
      case 5: {
        a = uniforms[uint(min(int(b), int(2147483648u))) & 3].w;
        { precise uint t = ((min(float(a), (float(uniforms[3].z & 0xFFFF) * 0.25)) * (saturate(1e-3)) + (round(float(uniforms[0].z)))) > (max(-0.0, (float(d & 0xFFFF) * 0.25)) * (asfloat(a) * asfloat(a))) ? c : 1347921617u); d ^= t; }
        break;
      }
      case 1:
      case 6: {
        d = uint(min(int((c >> (d & 31))), int(min(a, 255u))));
        break;
      }
      }
    }
    c = ((b >> (c & 31)) % (b | 2));
  }
  array[uniforms[c & 3].w & 3] = b;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (v < uniforms[1].z) {
      [branch] if ((((i0 | u) ^ i0) & 1) == 0) {
        d += (uint(int(a) >> (d & 31)) - max(a, c));
        [branch] if ((((~a) ^ c) & 1) == 0) { continue; }
        d += id;
      } else {
        c += (-id);
        [branch] if (uniforms[u & 3].w >= uint(int(i0) >> (uniforms[0].z & 31))) { continue; }
        [branch] if (int(array[d & 3]) >= int(id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b += b;
      }
      v = v;
      [branch] if (v >= (i0 * 1365644857u)) { continue; }
      d ^= uint(int((c ^ a)) >> (4294967295u & 31));
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
