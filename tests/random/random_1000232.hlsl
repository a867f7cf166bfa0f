cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = b; b = c; c = t; }
  c ^= (((array[a & 3] ^ d) & 1) == 0 ? (firstbitlow(id)) : (a ^ id));
  array[a & 3] = ((d >> (a & 31)) / (d | 1));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (uint(max(int(d), int(a))) < (a >> (b & 31))) {
      [branch] if ((id & 7) < 4) {
        v = ((int(uniforms[3].z) >= int(uniforms[0].z) ? u : v) % (64u | 2));
        [branch] if (int(((id & 7) < 2 ? a : b)) < int(uint(max(int(d), int(3313915221u))))) { b ^= (uniforms[0].z << (uint(max(int(id), int(994217591u))) & 31)); break; }
        d ^= array[(b | id) & 3];
      }
      d = ((b ^ i0) + 255u);
    } else {
      [branch] if (uint(max(int(u), int(346503260u))) >= (-u)) { d ^= ((b << (16u & 31)) ^ 738415184u); break; }
      [branch] if (((uint(max(int(d), int(b))) ^ (a << (1845627475u & 31))) & 1) == 0) { continue; }
      [branch] if ((uint(max(int(v), int(id))) & 3) != (uint(int(c) >> (d & 31)) & 3)) { u += ((uniforms[0].z << (uniforms[1].z & 31)) ^ (i0 >> (52116191u & 31))); break; }
    }
    [branch] if ((int(v) < int(v) ? v : uniforms[2].z) >= (uniforms[2].z & uniforms[2].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch ((int(v) >= int(v) ? u : v) & 7) {
    case 6:
    case 2: {
      [branch] if (((v + 2822002574u) & 3) != (min(uniforms[2].z, 3932698581u) & 3)) {
        [branch] if (int(array[c & 3]) >= int(c)) { b += ((((c + c) ^ (c / (2147483647u | 1))) & 1) == 0 ? (a & b) : i0); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= i0;
      } else {
        a = array[(((a ^ b) & 1) == 0 ? id : b) & 3];
        [branch] if (((-c) & 3) != (uint(min(int(b), int(id))) & 3)) { a = ((d - b) + array[a & 3]); break; }
      }
      [branch] if ((((-a) ^ (u >> (1290214716u & 31))) & 1) == 0) { break; }
      break;
    }
    }
  } }
  b += array[(id >> (c & 31)) & 3];
  u += (uint(int(u) >> (u & 31)) >> (uint(int(uniforms[2].z) >> (64u & 31)) & 31));
  u += u;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 28) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 5) % 42];
  result[id] = r;
}
