cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (uniforms[c & 3].w & 7) {
  default:
  case 0: {
    d ^= uint(int(max(v, c)) >> (min(id, 2586643208u) & 31));
    break;
  }
  case 1: {
    c += (reversebits((a * a)));
    [branch] if ((min(v, d) & 3) != (uniforms[uniforms[2].z & 3].w & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 7: {
    [forcecase] switch ((reversebits(u)) & 7) {
    case 4: {
      d ^= (uint(max(int(c), int(uniforms[2].z))) - max(v, 2147483647u));
      c = ((id << (1u & 31)) & 1575064u);
      break;
    }
    case 7:
    case 6: {
      a = (int((countbits(d))) < int(uint(int(c) >> (d & 31))) ? (id / (3105333960u | 1)) : (c | 717463749u));
      break;
    }
    }
    a += v;
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    c += uint(max(int((id - c)), int(1u)));
    [branch] if (((uniforms[uniforms[1].z & 3].w ^ max(i0, 1u)) & 1) == 0) { u ^= (u ^ 3504926688u); continue; }
  } }
  [branch] if ((a ^ b) >= uint(min(int(c), int(id)))) {
    { precise uint t = (a + 5u); a = t; }
    [branch] if (int(((id & 3) != (id & 3) ? a : a)) >= int(u)) {
      { uint t = a; a = c; c = t; }
      v += (u | (u / (uniforms[0].z | 1)));
      { precise uint t = b; a = t; }
    } else {
      a = uint(max(int((d + a)), int(id)));
    }
    c += (min(id, 152285980u) << (min(d, d) & 31));
    [forcecase] switch ((v * v) & 7) {
    case 1:
    case 5: {
      [branch] if (((id ^ (d / (1048411400u | 1))) & 1) == 0) { c += (uint(abs(int((c & 1439089000u))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
  } else {
    a += (uint(max(int(c), int(71457758u))) / (u | 1));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      d ^= (uint(min(int(i0), int(0u))) | 3u);
      u ^= uint(min(int((uint(abs(int(uniforms[1].z))))), int((((i0 ^ i0) & 1) == 0 ? v : uniforms[0].z))));
      u += (max(uniforms[1].z, 1199267596u) << (uint(int(u) >> (1u & 31)) & 31));
      [branch] if ((i0 ^ u) >= v) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
  }
  b = (int(array[d & 3]) >= int(a) ? (c & 3675849705u) : (d + d));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
