cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (array[d & 3] & 7) {
  case 5:
  case 4: {
    [branch] if (int(uint(max(int(uniforms[1].z), int(v)))) < int(uniforms[1].z)) {
      c += ((b | a) & d);
    } else {
      [branch] if (int((v ^ uniforms[0].z)) >= int((u * v))) {
        array[(c - 798175071u) & 3] = (source[a % 42].z + 2393570289u);
        array[uniforms[2].z & 3] = (uniforms[c & 3].w * (u * 2505967764u));
        [branch] if (((uniforms[u & 3].w ^ uint(min(int(u), int(v)))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        c = d;
        { uint t = c; c = a; a = t; }
      }
    }
    break;
  }
  case 0: {
    u = uniforms[(v | u) & 3].w;
    c = uint(min(int(array[b & 3]), int(a)));
    break;
  }
  default: {
    [branch] if (int(d) < int(array[uniforms[0].z & 3])) {
      array[(d >= id ? a : d) & 3] = array[(id ^ b) & 3];
      c = min((d - id), min(c, 7u));
      d ^= uint(min(int((b & 3472916241u)), int((d >> (2437452133u & 31)))));
      [branch] if (((uint(max(int(uniforms[2].z), int(16u))) ^ (u & 0u)) & 1) == 0) {
        d ^= (uint(min(int(c), int(uniforms[0].z))) + (c % (d | 2)));
        d = ((reversebits(d)) & id);
      }
    } else {
      array[(int(b) < int(a) ? c : b) & 3] = uint(int(min(id, 4294967295u)) >> (id & 31));
      v ^= (int(uniforms[0].z) >= int((uniforms[3].z >= v ? u : uniforms[0].z)) ? uniforms[0].z : uint(max(int(u), int(uniforms[2].z))));
      [branch] if (int((uniforms[1].z >> (1000909834u & 31))) < int((firstbithigh(u)))) {
        u += uniforms[(u | 255u) & 3].w;
        b = uint(min(int((c * c)), int(1155684550u)));
        d = (typed[id & 63] << ((id | 3u) & 31));
        { uint old; InterlockedMin(slots[id], (firstbithigh(c)), old); b ^= old; }
      }
    }
    break;
  }
  }
  [branch] if (int(d) < int((u % (3854508657u | 2)))) {
    array[(c * c) & 3] = d;
    [forcecase] switch (uint(min(int(b), int(b))) & 7) {
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((((v + u) ^ source[uniforms[2].z % 42].z) & 1) == 0) { continue; }
        u ^= uniforms[2].z;
        b ^= (uint(abs(int(min(id, a)))));
        d = (-(id << (c & 31)));
      } }
      break;
    }
    default:
    case 6: {
      [forcecase] switch ((c ^ d) & 7) {
      case 2: {
        d += (uint(max(int(a), int(c))) & (a % (2362076764u | 2)));
        break;
      }
      case 5: {
        u += uint(int(uint(int(u) >> (1151329544u & 31))) >> (uint(max(int(u), int(uniforms[2].z))) & 31));
        break;
      }
      case 7: {
        a ^= ((c & 2948297901u) << (2128669299u & 31));
        break;
      }
      }
      { precise uint t = a; d ^= t; }
      break;
    }
    }
    array[a & 3] = raw.Load(((c | 3977473645u) & 63) * 4);
  }
  array[(firstbithigh(c)) & 3] = ((d ^ c) | array[b & 3]);
  { precise uint t = ((a + a) >> ((d ^ c) & 31)); c += t; }
  d += b;
  b += min(uint(int(id) >> (u & 31)), 2147483647u);
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [forcecase] switch (c & 7) {
    case 0:
    case 5: {
      d ^= uint(min(int(min(b, 3490768907u)), int(c)));
      d = array[(u / (d | 1)) & 3];
      break;
    }
    case 1: {
      [branch] if ((((i0 ^ uniforms[2].z) & 1) == 0 ? i0 : v) >= (i0 >= u ? uniforms[3].z : i0)) { break; }
      [branch] if ((u + 3598142689u) >= u) { { uint old; InterlockedCompareExchange(slots[id], uniforms[i0 & 3].w, (id << (4097269821u & 31)), old); c ^= old; } break; }
      break;
    }
    case 4: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (int((a / (1907822874u | 1))) >= int((a | id))) { b += uint(min(int((((d ^ v) & 1) == 0 ? c : a)), int(uint(int(d) >> (2251791049u & 31))))); break; }
        [branch] if (uint(max(int(a), int(1076560079u))) >= (~c)) { b += ((c * b) + (i1 * id)); break; }
        { precise uint t = c; d ^= t; }
        [branch] if (((reversebits(id)) & 3) != (a & 3)) { break; }
      } }
      [branch] if (i0 < i0) {
        { precise uint t = d; b += t; }
      }
      break;
    }
    }
    { precise uint t = a; a += t; }
    [branch] if (int(min(a, 7u)) >= int((firstbithigh(a)))) { break; }
    { precise uint t = id; a += t; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
