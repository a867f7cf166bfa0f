cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[d & 3] = a;
  d += (((id & 7) < 4 ? c : c) >> (3355317370u & 31));
  b = d;
  [branch] if (int(v) >= int((v - v))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  b += (uint(int(a) >> (uniforms[1].z & 31)) >> ((a >> (212030259u & 31)) & 31));
  [forcecase] switch (max(d, 2147483648u) & 7) {
  case 2: {
    v ^= (uniforms[0].z ^ v);
    [branch] if (uint(min(int(uniforms[1].z), int(3142334780u))) >= uniforms[u & 3].w) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u += uniforms[3].z;
        [branch] if (int(uniforms[c & 3].w) >= int((d - id))) { continue; }
        b += (c << (uint(min(int(b), int(2186212676u))) & 31));
        [branch] if ((uint(int(b) >> (c & 31)) & 3) != (b & 3)) { v ^= (-(reversebits(i0))); continue; }
      } }
      [forcecase] switch ((a & 2956129058u) & 7) {
      default: {
        [branch] if (int((b & 2u)) >= int((firstbitlow(c)))) { discard; }
        break;
      }
      case 7: {
        b = b;
        array[v & 3] = uniforms[(uniforms[0].z + c) & 3].w;
        break;
      }
      case 2: {
        { uint t = c; c = a; a = t; }
        array[(id & c) & 3] = ((d / (c | 1)) | 1u);
        break;
      }
      case 5:
      case 3: {
        b += (min(d, 5u) | (d + b));
        break;
      }
      case 4: {
        b += uint(int(uint(min(int(id), int(5u)))) >> (a & 31));
        break;
      }
      }
      [branch] if ((u + id) < uint(max(int(d), int(a)))) {
        u = (uint(abs(int((v % (16u | 2))))));
        b ^= b;
        { precise uint t = id; c = t; }
      } else {
        { uint t = c; c = d; d = t; }
        v = uniforms[1].z;
        array[((a & 3) != (uniforms[2].z & 3) ? c : b) & 3] = (array[id & 3] & 4057959207u);
      }
      [forcecase] switch ((uniforms[3].z + d) & 7) {
      default: {
        a = array[(a * v) & 3];
        array[(b * 3638617583u) & 3] = ((reversebits(d)) >> (a & 31));
        break;
      }
      case 6: {
        c ^= id;
        break;
      }
      case 4: {
        c = id;
        break;
      }
      case 3: {
        { precise uint t = (max(d, 3635643901u) ^ max(c, d)); a += t; }
        break;
      }
      case 5: {
        { precise uint t = max(max(a, 31u), (c % (352907158u | 2))); a += t; }
        break;
      }
      case 1: {
        d = (array[b & 3] - 3u);
        { precise uint t = uint(max(int(uniforms[2].z), int(b))); d ^= t; }
        break;
      }
      }
    } else {
      [branch] if (uint(max(int(d), int(a))) >= (-id)) {
        u += uniforms[3].z;
        array[(b << (218511807u & 31)) & 3] = (uint(int(a) >> (d & 31)) + 179932613u);
      } else {
        { precise uint t = id; c = t; }
        c = d;
      }
    }
    break;
  }
  case 7: {
    [branch] if ((id & 7) < 3) {
      { uint t = c; c = d; d = t; }
      [forcecase] switch (a & 7) {
      case 2:
      case 1: {
        a ^= (b / (c | 1));
        break;
      }
      default:
      case 3:
      case 4: {
        { precise uint t = (uint(max(int(id), int(a))) - (d + d)); d += t; }
        array[max(id, 3333741070u) & 3] = (d >= array[d & 3] ? (id << (id & 31)) : (c * id));
        break;
      }
      case 5: {
        d = ((uint(abs(int(b)))) << (693814623u & 31));
        break;
      }
      }
      [branch] if (((min(a, 2487583570u) ^ id) & 1) == 0) {
        a = (firstbitlow((id & id)));
      } else {
        { precise uint t = id; a ^= t; }
        { precise uint t = uniforms[(((id ^ a) & 1) == 0 ? a : v) & 3].w; a = t; }
      }
    } else {
      [branch] if ((id / (324006172u | 1)) < uint(int(a) >> (c & 31))) {
        { precise uint t = u; c += t; }
        c += (countbits((uint(abs(int(d))))));
      } else {
        array[max(id, id) & 3] = ((c >> (id & 31)) - (b | a));
      }
    }
    break;
  }
  case 1: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { precise uint t = id; d ^= t; }
      [branch] if (int((i0 / (7u | 1))) < int((a - 2811405127u))) { break; }
    } }
    [forcecase] switch ((u ^ v) & 7) {
    case 5: {
      [branch] if ((id & 7) < 6) {
        d += (d << (3108947503u & 31));
        v += max((uniforms[3].z ^ v), v);
        { precise uint t = b; c += t; }
        { precise uint t = (max(c, 3493844012u) << (64u & 31)); d += t; }
      } else {
        array[b & 3] = ((id & 7) < 4 ? (int(id) >= int(a) ? d : u) : uniforms[c & 3].w);
        { precise uint t = (int(uniforms[u & 3].w) < int(array[a & 3]) ? (v >> (v & 31)) : uint(min(int(b), int(b)))); a ^= t; }
        { uint t = d; d = c; c = t; }
      }
      break;
    }
    case 1: {
      { precise uint t = uint(min(int((a % (2250525463u | 2))), int((c & 2147483647u)))); c += t; }
      break;
    }
    default:
    case 7: {
      a = b;
      { precise uint t = (uint(max(int(uniforms[2].z), int(d))) >> (2352101996u & 31)); d = t; }
      break;
    }
    case 2: {
      b ^= array[uint(int(id) >> (v & 31)) & 3];
      break;
    }
    }
    break;
  }
  case 0: {
    c = ((~a) << (4294967295u & 31));
    break;
  }
  case 4: {
    [branch] if (array[id & 3] >= (id & 2676907111u)) {
      c = c;
      [forcecase] switch (u & 7) {
      case 6: {
        u ^= uint(min(int(uint(int(uniforms[1].z) >> (5u & 31))), int(uniforms[0].z)));
        array[(uint(abs(int(a)))) & 3] = (reversebits(id));
        break;
      }
      case 7:
      default: {
        [branch] if ((uint(max(int(id), int(7u))) & 3) != (uint(int(uniforms[0].z) >> (505966700u & 31)) & 3)) { array[(c >> (id & 31)) & 3] = id; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      [forcecase] switch ((d & 4038818490u) & 7) {
      case 6: {
        d ^= a;
        c ^= uint(max(int(max(uniforms[3].z, id)), int(a)));
        break;
      }
      case 4: {
        { precise uint t = (uint(min(int(d), int(id))) + id); c = t; }
        { precise uint t = a; d = t; }
        break;
      }
      case 3: {
        c = (d >= (c / (4074139631u | 1)) ? uniforms[a & 3].w : (c >> (a & 31)));
        break;
      }
      default: {
        { precise uint t = uint(max(int((u % (id | 2))), int(5u))); d += t; }
        { uint t = c; c = b; b = t; }
        break;
      }
      }
    } else {
      { precise uint t = (((uniforms[1].z ^ array[id & 3]) & 1) == 0 ? (id & 4294967280u) : max(id, uniforms[1].z)); d += t; }
      [branch] if (int((v + uniforms[0].z)) >= int(uint(min(int(uniforms[0].z), int(v))))) {
        c += max((uint(abs(int(b)))), (b * 5u));
        a ^= uniforms[a & 3].w;
      }
      v ^= u;
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (max(i0, uniforms[1].z) < min(i0, 2147483648u)) { u ^= u; continue; }
      [branch] if (int((b >> (a & 31))) >= int(uint(min(int(d), int(415765823u))))) {
        [branch] if ((a | d) < (d * id)) { b += uint(min(int((id % (b | 2))), int(2147483648u))); continue; }
        [branch] if (uint(int(i0) >> (765417876u & 31)) >= uint(max(int(u), int(2650369380u)))) { c ^= ((b + 31142595u) % ((d >> (a & 31)) | 2)); break; }
      } else {
        { precise uint t = array[(id - 346832531u) & 3]; c += t; }
        [branch] if (int((id + 3u)) < int((id < id ? id : c))) { continue; }
        [branch] if (((i0 ^ (u * v)) & 1) == 0) { { precise uint t = (a * (v - 187916437u)); a += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[d & 3] = array[(int(d) < int(b) ? u : c) & 3];
      }
      [branch] if (uint(max(int(i0), int(547321305u))) < max(c, v)) { continue; }
      [branch] if ((a < c ? c : id) >= c) { { precise uint t = (countbits((firstbitlow(id)))); a += t; } discard; }
    } }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = (((d & 3) != (c & 3) ? b : a) >> (416919357u & 31)); b += t; }
  array[uniforms[d & 3].w & 3] = ((id << (16777215u & 31)) << (b & 31));
  { precise uint t = array[(b << (id & 31)) & 3]; c ^= t; }
  d ^= (d % (65535u | 2));
  b ^= a;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
