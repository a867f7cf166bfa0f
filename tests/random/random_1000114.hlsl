cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [forcecase] switch (id & 7) {
    case 0:
    case 6:
    case 7: {
      [branch] if ((((d << (c & 31)) ^ (b - id)) & 1) == 0) { b ^= array[(b ^ c) & 3]; break; }
      [branch] if ((id & 7) < 2) { d ^= a; break; }
      break;
    }
    default: {
      d += ((((v << (c & 31)) ^ (firstbithigh(id))) & 1) == 0 ? uint(min(int(id), int(b))) : (~v));
      [branch] if (int((i0 ^ b)) < int((id - id))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
  } }
  c += b;
  [branch] if ((v % (id | 2)) >= (u ^ u)) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((uniforms[0].z & 3) != ((u & u) & 3)) {
        b ^= ((id < a ? a : c) ^ 2132067197u);
        [branch] if ((id & 7) < 6) { a = min(d, (v & d)); continue; }
      } else {
        [branch] if (int(uniforms[0].z) >= int((c - a))) { break; }
      }
      [branch] if ((id & 7) < 1) { continue; }
      [branch] if (((b & 3109395764u) & 3) != (uint(min(int(v), int(3551386799u))) & 3)) { c += ((uniforms[3].z | v) + 2099417417u); break; }
      v ^= (max(uniforms[0].z, 2733278637u) + (u & u));
    } }
    a += max((c / (255u | 1)), (b + a));
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (int((reversebits(i0))) >= int((i1 - v))) { { precise uint t = ((reversebits(b)) / (d | 1)); c += t; } continue; }
        d += b;
        [branch] if ((v & 3) != ((firstbithigh(v)) & 3)) { continue; }
      } }
      [branch] if ((a / (255u | 1)) < uint(int(b) >> (421579737u & 31))) { { uint t = a; a = d; d = t; } continue; }
      [forcecase] switch ((firstbitlow(a)) & 7) {
      default: {
        b ^= (((((c ^ b) & 1) == 0 ? b : id) & 3) != ((id >> (193968108u & 31)) & 3) ? array[id & 3] : uint(min(int(d), int(d))));
        b += (id - 16u);
        break;
      }
      case 2: {
        [branch] if (((uniforms[2].z << (102112869u & 31)) & 3) != ((uniforms[1].z >> (v & 31)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        [branch] if ((id & 7) < 5) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c += ((id | 2886477520u) / (d | 1));
        break;
      }
      }
      [forcecase] switch (uint(max(int(c), int(b))) & 7) {
      case 0: {
        [branch] if ((uint(max(int(i0), int(i0))) & 3) != (uint(int(v) >> (222121685u & 31)) & 3)) { array[d & 3] = d; break; }
        c ^= (uint(max(int(c), int(788011946u))) % (16777215u | 2));
        break;
      }
      case 2: {
        d += ((b ^ 32u) < (d / (u | 1)) ? (((b ^ a) & 1) == 0 ? d : id) : b);
        break;
      }
      default: {
        b ^= uint(int((d * a)) >> (uint(max(int(b), int(d))) & 31));
        { precise uint t = (uint(abs(int(array[uniforms[3].z & 3])))); a += t; }
        break;
      }
      }
    } }
    [forcecase] switch (uniforms[1].z & 7) {
    case 4: {
      array[(firstbitlow(c)) & 3] = (b / ((b % (255u | 2)) | 1));
      { precise uint t = d; a = t; }
      break;
    }
    default:
    case 6: {
      [branch] if ((min(v, v) & 3) != ((~v) & 3)) {
        d ^= d;
      } else {
        array[c & 3] = a;
        b = a;
        [branch] if ((((c / (c | 1)) ^ d) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    case 5: {
      { precise uint t = (min(d, 1024009019u) << (id & 31)); d ^= t; }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        d = ((d >> (1553765162u & 31)) << (array[i0 & 3] & 31));
      } }
      break;
    }
    case 3: {
      [branch] if (int(c) < int((b >> (u & 31)))) {
        b += max(max(u, a), (b + u));
        b = c;
        a = uint(max(int((firstbitlow(b))), int(uint(min(int(id), int(d))))));
      }
      { uint t = d; d = b; b = t; }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      d += d;
      [branch] if ((b & 3) != (uint(int(d) >> (d & 31)) & 3)) {
        { precise uint t = array[(a | a) & 3]; a = t; }
        { precise uint t = (reversebits((c / (1802526045u | 1)))); b ^= t; }
      } else {
        [branch] if ((~c) >= (firstbitlow(c))) { a ^= min((a | id), 2147483648u); continue; }
        [branch] if ((reversebits(c)) < (id / (3939119268u | 1))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [branch] if ((((firstbitlow(id)) ^ (id / (1316784094u | 1))) & 1) == 0) { break; }
      array[max(a, 16777215u) & 3] = uint(max(int((a / (1399480291u | 1))), int(1143861495u)));
    } }
  }
  d = ((int(id) < int(a) ? d : b) & b);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 6) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 28) % 42];
  result[id] = r;
}
